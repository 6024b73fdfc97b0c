// Colour helpers shared by the chrome, the views and the colour settings.

export const BLACK = '#000000';
export const WHITE = '#ffffff';

// The hash and hue live with the other stable hashes; the colour code reaches them here too.
export { fnv1a32, hueOf } from '../shared/fnv';

const HEX3 = /^[0-9a-fA-F]{3}$/;
const HEX6 = /^[0-9a-fA-F]{6}$/;

/** "#" and six lower-case digits, or "" when the text is no colour. */
export function normalizeHex(text: string): string {
  let t = (text ?? '').trim();
  if (t.startsWith('#')) t = t.slice(1);
  if (HEX3.test(t))
    return (
      '#' +
      [...t]
        .map((c) => c + c)
        .join('')
        .toLowerCase()
    );
  if (HEX6.test(t)) return '#' + t.toLowerCase();
  return '';
}

export function hexOrNull(text: string | null | undefined): string | null {
  if (text == null || text === '') return null;
  return normalizeHex(text) || null;
}

/** The palette editor's name for the same normaliser. */
export const paletteHex = hexOrNull;

function channels(hex: string): [number, number, number] {
  const n = normalizeHex(hex);
  if (!n) return [0, 0, 0];
  return [1, 3, 5].map((i) => parseInt(n.slice(i, i + 2), 16)) as [number, number, number];
}

export function luminance(hex: string): number {
  const [r, g, b] = channels(hex).map((byte) => {
    const c = byte / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrastRatio(a: string, b: string): number {
  const la = luminance(a);
  const lb = luminance(b);
  const hi = Math.max(la, lb);
  const lo = Math.min(la, lb);
  return (hi + 0.05) / (lo + 0.05);
}

/** The readable ink (black or white) on a colour; a tie goes to black. */
export function inkFor(hex: string): string {
  return contrastRatio(hex, BLACK) >= contrastRatio(hex, WHITE) ? BLACK : WHITE;
}

export function mixOklab(a: string, percent: number, b: string): string {
  return `color-mix(in oklab, ${a} ${percent}%, ${b})`;
}

export interface ChromeColor {
  id: string;
  color: string;
  nameKey: string;
}

export const chromeColors: readonly ChromeColor[] = [
  { id: 'grafito', color: '#272c44', nameKey: 'settings.chrome.grafito' },
  { id: 'lacre', color: '#b5322c', nameKey: 'settings.chrome.lacre' },
  { id: 'aviador', color: '#2c4fd6', nameKey: 'settings.chrome.aviador' },
  { id: 'laton', color: '#a8761f', nameKey: 'settings.chrome.laton' },
  { id: 'calendario', color: '#187f74', nameKey: 'settings.chrome.calendario' },
];

export const accountColors: readonly string[] = ['#b5322c', '#2c4fd6', '#187f74', '#a8761f', '#8b5cf6', '#272c44'];
export const accountColorNameKeys: readonly string[] = [
  'settings.chrome.lacre',
  'settings.chrome.aviador',
  'settings.chrome.calendario',
  'settings.chrome.laton',
  'accounts.colorViolet',
  'settings.chrome.grafito',
];

/** Cardboard of the six box tones (kraft, canela, ocre, oliva, ladrillo, oficina). */
export const boxCardboard: readonly string[] = ['#d8bd93', '#e0c48f', '#d9b36a', '#b9b58a', '#c08b72', '#a9b2bd'];

export type HouseId = 'wax' | 'brass' | 'airmail' | 'calendar';
export const houseIds: readonly HouseId[] = ['wax', 'brass', 'airmail', 'calendar'];
export const houseDefaults: Readonly<Record<HouseId, string>> = {
  wax: '#c7362f',
  brass: '#b8862b',
  airmail: '#2e5bff',
  calendar: '#1f9e8f',
};

export interface PaletteOverrides {
  chrome?: (string | null)[] | null;
  accounts?: (string | null)[] | null;
  boxes?: (string | null)[] | null;
  house?: Partial<Record<HouseId, string | null>> | null;
}

export interface ResolvedPalette {
  chrome: string[];
  accounts: string[];
  boxes: string[];
  house: Record<HouseId, string>;
}

function resolveList(defaults: readonly string[], overrides: (string | null)[] | null | undefined): string[] {
  return defaults.map((d, i) => hexOrNull(overrides?.[i] ?? null) ?? d);
}

export function resolvePalette(overrides?: PaletteOverrides | null): ResolvedPalette {
  const house = {} as Record<HouseId, string>;
  for (const id of houseIds) house[id] = hexOrNull(overrides?.house?.[id] ?? null) ?? houseDefaults[id];
  return {
    chrome: resolveList(
      chromeColors.map((c) => c.color),
      overrides?.chrome,
    ),
    accounts: resolveList(accountColors, overrides?.accounts),
    boxes: resolveList(boxCardboard, overrides?.boxes),
    house,
  };
}

/** Every CSS variable a house override may set (the rest stay with the theme). */
export const houseVarNames: readonly string[] = [
  '--wax',
  '--wax-soft',
  '--wax-deep',
  '--wax-ink',
  '--ring',
  '--brass',
  '--brass-soft',
  '--airmail',
  '--airmail-soft',
  '--calendar',
  '--calendar-soft',
];

export function houseVars(overrides?: PaletteOverrides | null): Record<string, string> {
  const vars: Record<string, string> = {};
  for (const id of houseIds) {
    const c = hexOrNull(overrides?.house?.[id] ?? null);
    if (!c) continue;
    vars[`--${id}`] = c;
    vars[`--${id}-soft`] = mixOklab(c, 22, 'var(--surface)');
    if (id === 'wax') {
      vars['--wax-deep'] = mixOklab(c, 78, 'black');
      vars['--wax-ink'] = inkFor(c);
      vars['--ring'] = c;
    }
  }
  return vars;
}

export function chromeColorFor(follows: boolean, accountColor: string | null | undefined, chosen: string): string {
  return follows && accountColor ? accountColor : chosen;
}

/** Inline variables that give the spine and the top bar a custom bar colour and its ink. */
export function chromeVars(color: string | null | undefined): Record<string, string> {
  const c = normalizeHex(color ?? '');
  if (!c) return {};
  const ink = inkFor(c);
  const rail = mixOklab(c, 88, '#05070f');
  const fade = (p: number) => mixOklab(ink, p, 'transparent');
  return {
    '--chrome': c,
    '--chrome-rail': rail,
    '--desk-deep': rail,
    '--chrome-ink': ink,
    '--ink': ink,
    '--ink-muted': fade(78),
    '--ink-faint': fade(62),
    '--border': fade(22),
    '--border-strong': fade(34),
    '--surface': fade(16),
    '--surface-2': fade(9),
    '--surface-3': fade(14),
  };
}

/** Join class names, skipping empty ones. */
export function cx(...parts: (string | false | null | undefined)[]): string {
  return parts.filter(Boolean).join(' ');
}
