import { areas } from './areas';
import { es as coreEs } from './es';

export type Language = 'es' | 'en';
export const languages: readonly Language[] = ['es', 'en'];

type Dictionary = Readonly<Record<string, string>>;

const areaList = Object.values(areas);
const merged = (core: Dictionary, language: Language): Dictionary => Object.assign({}, core, ...areaList.map((a) => a[language]));

// Spanish, the default, comes with the page; English is fetched when a window first needs it.
// Until then an English lookup reads the Spanish text, never a bare key.
const spanish = merged(coreEs, 'es');
const loaded: Partial<Record<Language, Dictionary>> = { es: spanish };

/** The dictionaries loaded so far (both once `loadLanguage('en')` has resolved). */
export const dictionaries: Readonly<Record<Language, Dictionary>> = loaded as Record<Language, Dictionary>;

let englishLoading: Promise<void> | null = null;
const languageListeners = new Set<() => void>();

export function languageLoaded(language: Language): boolean {
  return loaded[language] !== undefined;
}

export function loadLanguage(language: Language): Promise<void> {
  if (languageLoaded(language)) return Promise.resolve();
  englishLoading ??= import('./en').then(({ en }) => {
    loaded.en = merged(en, 'en');
    languageListeners.forEach((listener) => listener());
  });
  return englishLoading;
}

/** Called once a language's dictionary has come. */
export function onLanguageLoaded(listener: () => void): () => void {
  languageListeners.add(listener);
  return () => languageListeners.delete(listener);
}

/** A stored language without a dictionary (a hand-made backup) reads as Spanish. */
export function languageOf(value: unknown): Language {
  return value === 'en' ? 'en' : 'es';
}

/** The text of `key` in `language`; a missing key shows as the key itself, with no fallback. */
export function lookupText(language: string, key: string): string {
  const text = (loaded[languageOf(language)] ?? spanish)[key];
  return text ?? key;
}

export type Fill = Readonly<Record<string, string | number>>;

/** Replaces each named placeholder once; unfilled placeholders keep their braces. */
export function fillText(text: string, values: Fill = {}): string {
  let out = text;
  for (const [name, value] of Object.entries(values)) out = out.replace(`{${name}}`, String(value));
  return out;
}

/** Looks a key up and fills its placeholders. */
export function translate(language: string, key: string, values?: Fill): string {
  return fillText(lookupText(language, key), values);
}

/**
 * The key of the counted form of `base`: "One" for exactly 1, "None" for 0 where the family
 * has it, "Many" otherwise. Families whose singular or plural is the bare key ("box.news" with
 * "box.newsMany", "contacts.count" with "contacts.countOne") fall back to the bare key.
 * Both dictionaries hold the same keys, so the Spanish one answers which forms exist.
 */
export function countedKey(base: string, n: number): string {
  const has = (key: string) => spanish[key] !== undefined;
  if (n === 1) return has(`${base}One`) ? `${base}One` : base;
  if (n === 0 && has(`${base}None`)) return `${base}None`;
  return has(`${base}Many`) ? `${base}Many` : base;
}

/** The counted form of `base` for `n` in `language`, with "{n}" filled by the count. */
export function countedText(language: string, base: string, n: number, values: Fill = {}): string {
  return fillText(lookupText(language, countedKey(base, n)), { n, ...values });
}
