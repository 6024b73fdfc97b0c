import { areas } from './areas';
import { en as coreEn } from './en';
import { es as coreEs } from './es';

export type Language = 'es' | 'en';
export const languages: readonly Language[] = ['es', 'en'];

const areaList = Object.values(areas);
const es: Readonly<Record<string, string>> = Object.assign({}, coreEs, ...areaList.map((a) => a.es));
const en: Readonly<Record<string, string>> = Object.assign({}, coreEn, ...areaList.map((a) => a.en));

export const dictionaries: Readonly<Record<Language, Readonly<Record<string, string>>>> = { es, en };

/** A stored language without a dictionary (a hand-made backup) reads as Spanish. */
export function languageOf(value: unknown): Language {
  return value === 'en' ? 'en' : 'es';
}

/** The text of `key` in `language`; a missing key shows as the key itself, with no fallback. */
export function lookupText(language: string, key: string): string {
  const text = dictionaries[languageOf(language)][key];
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
  const dictionary = dictionaries[languageOf(language)];
  let key = `${base}Many`;
  if (n === 1) key = `${base}One`;
  else if (n === 0 && dictionary[`${base}None`] !== undefined) key = `${base}None`;
  return fillText(lookupText(language, key), { n, ...values });
}
