// The calendar's date texts from one formatter per language and kind: `toLocaleDateString` with
// options builds a new formatter on every call, a cost each drawn day paid again.
const KINDS = {
  /** "miércoles, 18 de marzo" */
  longDay: { weekday: 'long', day: 'numeric', month: 'long' },
  /** "mié 18" */
  shortDay: { weekday: 'short', day: 'numeric' },
  /** "mié" */
  weekday: { weekday: 'short' },
  /** "miércoles, 18 de marzo de 2026" */
  fullDay: { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' },
  /** "marzo de 2026" */
  monthYear: { month: 'long', year: 'numeric' },
  /** "marzo" */
  month: { month: 'long' },
} satisfies Record<string, Intl.DateTimeFormatOptions>;

export type DateNameKind = keyof typeof KINDS;

const formatters = new Map<string, Intl.DateTimeFormat>();

/** The same text as `date.toLocaleDateString(language, options of kind)`. */
export function dateName(date: Date, language: string, kind: DateNameKind): string {
  const key = `${language}|${kind}`;
  let formatter = formatters.get(key);
  if (!formatter) formatters.set(key, (formatter = new Intl.DateTimeFormat(language, KINDS[kind])));
  return formatter.format(date);
}
