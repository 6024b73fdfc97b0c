// The few date patterns the desk's envelopes and periods print, each parsed once: date-fns'
// `format` parses its pattern on every call, and cold it was a good part of the desk's first
// render. Names come from the same date-fns locale, so the text is the same.
import type { Day, Locale, Month } from 'date-fns';

type Field = (date: Date, locale: Locale) => string;
type Part = string | Field;

const twoDigits = (n: number) => (n < 10 ? `0${n}` : String(n));

const FIELDS: Record<string, Field> = {
  d: (date) => String(date.getDate()),
  dd: (date) => twoDigits(date.getDate()),
  MM: (date) => twoDigits(date.getMonth() + 1),
  yy: (date) => twoDigits(date.getFullYear() % 100),
  HH: (date) => twoDigits(date.getHours()),
  mm: (date) => twoDigits(date.getMinutes()),
  yyyy: (date) => {
    const year = date.getFullYear();
    return String(year > 0 ? year : 1 - year).padStart(4, '0');
  },
  MMM: (date, locale) => locale.localize.month(date.getMonth() as Month, { width: 'abbreviated', context: 'formatting' }),
  MMMM: (date, locale) => locale.localize.month(date.getMonth() as Month, { width: 'wide', context: 'formatting' }),
  EEEE: (date, locale) => locale.localize.day(date.getDay() as Day, { width: 'wide', context: 'formatting' }),
  EEEEE: (date, locale) => locale.localize.day(date.getDay() as Day, { width: 'narrow', context: 'formatting' }),
};

/** A pattern's literal text and fields, as date-fns reads it: quoted text, '' for a quote, letters in runs. */
function parse(pattern: string): Part[] {
  const parts: Part[] = [];
  let literal = '';
  for (let i = 0; i < pattern.length;) {
    const c = pattern[i];
    if (c === "'") {
      if (pattern[i + 1] === "'") {
        literal += "'";
        i += 2;
        continue;
      }
      // quoted text runs to a lone quote (or the end); inside it '' is a quote too
      for (i++; i < pattern.length; i++) {
        if (pattern[i] !== "'") literal += pattern[i];
        else if (pattern[i + 1] === "'") literal += pattern[i++];
        else break;
      }
      i++;
      continue;
    }
    if (!/[a-zA-Z]/.test(c)) {
      literal += c;
      i++;
      continue;
    }
    let j = i;
    while (pattern[j] === c) j++;
    const token = pattern.slice(i, j);
    const field = FIELDS[token];
    if (!field) throw new RangeError(`Unsupported date token ${token}`);
    if (literal) parts.push(literal);
    literal = '';
    parts.push(field);
    i = j;
  }
  if (literal) parts.push(literal);
  return parts;
}

const parsed = new Map<string, Part[]>();

/** `date` in `pattern` (a small subset of date-fns' tokens: d dd MM HH mm yy yyyy MMM MMMM EEEE EEEEE). */
export function formatPattern(date: Date, pattern: string, locale: Locale): string {
  if (Number.isNaN(date.getTime())) throw new RangeError('Invalid time value');
  let parts = parsed.get(pattern);
  if (!parts) parsed.set(pattern, (parts = parse(pattern)));
  let out = '';
  for (const part of parts) out += typeof part === 'string' ? part : part(date, locale);
  return out;
}
