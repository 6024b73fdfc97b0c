// Editing the colour overrides the user keeps in the setting `palette`, and the wax of the
// notices. Every colour passes through `paletteHex` before it is stored or used, so a
// restored backup cannot carry anything but "#" and six hexadecimal digits into a style.
import { boxTones } from '../model/catalog';
import type { BoxTone } from '../model/types';
import {
  accountColors,
  chromeColors,
  houseDefaults,
  houseIds,
  mixOklab,
  paletteHex,
  type ChromeColor,
  type HouseId,
  type PaletteOverrides,
  type ResolvedPalette,
} from './colors';

export type PaletteGroup = 'chrome' | 'accounts' | 'boxes' | 'house';

const listDefaults: Record<Exclude<PaletteGroup, 'house'>, readonly string[]> = {
  chrome: chromeColors.map((c) => c.color),
  accounts: accountColors,
  boxes: boxTones.map((t) => t.cardboard),
};

const isHouseId = (key: unknown): key is HouseId => typeof key === 'string' && (houseIds as readonly string[]).includes(key);

export function setPaletteColor(
  overrides: PaletteOverrides | null | undefined,
  group: PaletteGroup,
  key: number | HouseId,
  colour: string | null,
): PaletteOverrides {
  const base = overrides ?? {};
  const value = paletteHex(colour);
  if (group === 'house') {
    if (!isHouseId(key)) return base;
    const house = { ...(base.house ?? {}) };
    if (value) house[key] = value;
    else delete house[key];
    return { ...base, house };
  }
  const defaults = listDefaults[group];
  if (typeof key !== 'number' || !Number.isInteger(key) || key < 0 || key >= defaults.length) return base;
  const list = defaults.map((_, i) => paletteHex(base[group]?.[i] ?? null));
  list[key] = value;
  return { ...base, [group]: list };
}

export function resetPaletteGroup(overrides: PaletteOverrides | null | undefined, group: PaletteGroup): PaletteOverrides {
  const copy = { ...(overrides ?? {}) };
  delete copy[group];
  return copy;
}

export function paletteChangeCount(overrides: PaletteOverrides | null | undefined): number {
  const lists = (['chrome', 'accounts', 'boxes'] as const).reduce((n, g) => n + (overrides?.[g] ?? []).filter((c) => c != null).length, 0);
  return lists + Object.keys(overrides?.house ?? {}).length;
}

export function isPaletteGroupDefault(overrides: PaletteOverrides | null | undefined, group: PaletteGroup): boolean {
  if (group === 'house') return !houseIds.some((id) => paletteHex(overrides?.house?.[id] ?? null));
  return !(overrides?.[group] ?? []).some((c) => paletteHex(c ?? null));
}

export function chromeChoices(resolved: ResolvedPalette): ChromeColor[] {
  return chromeColors.map((c, i) => ({ ...c, color: resolved.chrome[i] ?? c.color }));
}

export function accountChoices(resolved: ResolvedPalette): string[] {
  return [...resolved.accounts];
}

export function boxToneChoices(resolved: ResolvedPalette): BoxTone[] {
  return boxTones.map((tone, i) => {
    const cardboard = resolved.boxes[i];
    return cardboard && cardboard !== tone.cardboard ? { ...tone, cardboard, lid: mixOklab(cardboard, 84, 'black') } : tone;
  });
}

export function boxToneOf(resolved: ResolvedPalette, id: string): BoxTone {
  const choices = boxToneChoices(resolved);
  return choices.find((t) => t.id === id) ?? choices[0];
}

/** The colour of the notices' seals and marks: a house colour by name, a hex colour, or the wax. */
export function waxColor(setting: string | null | undefined, overrides: PaletteOverrides | null | undefined): string {
  const house = (id: HouseId) => paletteHex(overrides?.house?.[id] ?? null) ?? `var(--${id})`;
  const text = (setting ?? '').trim().toLowerCase();
  if (!text) return house('wax');
  if (isHouseId(text)) return house(text);
  return paletteHex(text) ?? house('wax');
}

export const waxDeep = (colour: string): string => mixOklab(colour, 86, 'black');

export { houseDefaults };
