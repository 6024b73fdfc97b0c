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
 * Picks the counted form: "One" for exactly 1, "None" for 0 where the family has it,
 * "Many" otherwise, with "{n}" filled by the count.
 */
export function countedText(language: string, base: string, n: number, values: Fill = {}): string {
  const dictionary = loaded[languageOf(language)] ?? spanish;
  let key = `${base}Many`;
  if (n === 1) key = `${base}One`;
  else if (n === 0 && dictionary[`${base}None`] !== undefined) key = `${base}None`;
  return fillText(lookupText(language, key), { n, ...values });
}
