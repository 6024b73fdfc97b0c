// Editing the colour overrides: one entry set, one group reset, and what counts as changed.
import type { PaletteOverrides } from '../model/settings';
import { accountColors, boxCardboard, chromeColors, hexOrNull, houseIds, houseDefaults, type HouseId } from './colors';

export type PaletteGroup = 'chrome' | 'accounts' | 'house' | 'boxes';
export const paletteGroups: readonly PaletteGroup[] = ['chrome', 'accounts', 'house', 'boxes'];

const factoryLists = { chrome: chromeColors.map((c) => c.color), accounts: accountColors, boxes: boxCardboard } as const;

export function factoryColours(group: PaletteGroup): readonly string[] {
  return group === 'house' ? houseIds.map((id) => houseDefaults[id]) : factoryLists[group];
}

export function setPaletteColor(overrides: PaletteOverrides | undefined, group: PaletteGroup, at: number | HouseId, colour: string): PaletteOverrides {
  const next: PaletteOverrides = { ...(overrides ?? {}) };
  const valid = hexOrNull(colour);
  if (group === 'house') {
    const house = { ...(next.house ?? {}) };
    if (valid) house[at as HouseId] = valid;
    else delete house[at as HouseId];
    next.house = house;
    return next;
  }
  const list = factoryLists[group].map((_, i) => hexOrNull(next[group]?.[i] ?? null));
  list[at as number] = valid;
  next[group] = list;
  return next;
}

export function resetPaletteGroup(overrides: PaletteOverrides | undefined, group: PaletteGroup): PaletteOverrides {
  const next: PaletteOverrides = { ...(overrides ?? {}) };
  delete next[group];
  return next;
}

/** No valid override in the group (a malformed entry counts as none). */
export function paletteGroupUnchanged(overrides: PaletteOverrides | undefined, group: PaletteGroup): boolean {
  if (group === 'house') return houseIds.every((id) => !hexOrNull(overrides?.house?.[id] ?? null));
  return !(overrides?.[group] ?? []).some((c) => hexOrNull(c));
}

/** Every non-empty entry, valid or not, so a reset can clear malformed ones too. */
export function paletteChangeCount(overrides: PaletteOverrides | undefined): number {
  const list = (v: unknown) => (Array.isArray(v) ? v.filter((x) => typeof x === 'string' && x !== '').length : 0);
  const house = overrides?.house ? Object.values(overrides.house).filter((x) => typeof x === 'string' && x !== '').length : 0;
  return list(overrides?.chrome) + list(overrides?.accounts) + list(overrides?.boxes) + house;
}
