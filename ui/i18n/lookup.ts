import { areas } from './areas';
import { es as coreEs } from './es';

export type Language = 'es' | 'en';
export const languages: readonly Language[] = ['es', 'en'];

const areaList = Object.values(areas);
const es: Readonly<Record<string, string>> = Object.assign({}, coreEs, ...areaList.map((a) => a.es));
const englishAreas: Readonly<Record<string, string>> = Object.assign({}, ...areaList.map((a) => a.en));

// Spanish is the default and comes with the page; English is fetched when a window first needs it.
const loaded: Record<Language, Readonly<Record<string, string>> | null> = { es, en: null };
let englishLoad: Promise<void> | null = null;
const loadListeners = new Set<() => void>();

/** Each language's dictionary; English is empty until `loadLanguage('en')` has ended. */
export const dictionaries: Readonly<Record<Language, Readonly<Record<string, string>>>> = {
  es,
  get en() {
    return loaded.en ?? {};
  },
};

/** A stored language without a dictionary (a hand-made backup) reads as Spanish. */
export function languageOf(value: unknown): Language {
  return value === 'en' ? 'en' : 'es';
}

export function languageLoaded(language: string): boolean {
  return loaded[languageOf(language)] !== null;
}

/** Brings the language's dictionary in; a failed fetch may be asked again. */
export function loadLanguage(language: string): Promise<void> {
  if (languageLoaded(language)) return Promise.resolve();
  englishLoad ??= import('./en').then(
    ({ en }) => {
      loaded.en = Object.assign({}, en, englishAreas);
      for (const listener of [...loadListeners]) listener();
    },
    (error: unknown) => {
      englishLoad = null;
      throw error;
    },
  );
  return englishLoad;
}

/** Called once each time a dictionary arrives. */
export function onLanguageLoaded(listener: () => void): () => void {
  loadListeners.add(listener);
  return () => loadListeners.delete(listener);
}

/** The language texts are shown in: the one asked for once its dictionary is here, Spanish until then. */
export function shownLanguage(language: string): Language {
  const wanted = languageOf(language);
  return languageLoaded(wanted) ? wanted : 'es';
}

/** The text of `key` in `language`; a missing key shows as the key itself, with no fallback. */
export function lookupText(language: string, key: string): string {
  const text = dictionaries[shownLanguage(language)][key];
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
  const dictionary = dictionaries[shownLanguage(language)];
  let key = `${base}Many`;
  if (n === 1) key = `${base}One`;
  else if (n === 0 && dictionary[`${base}None`] !== undefined) key = `${base}None`;
  return fillText(lookupText(language, key), { n, ...values });
}
