// Dates and times as the user types them: read in the order of the date format in force, and the
// month grid of the app's own date picker.
import { datePattern } from './dates';
import type { Language } from './lookup';

const pad = (n: number) => String(n).padStart(2, '0');

/** "HH:mm" from a typed time ("15", "930", "1530", "9:30", "15.30", "15h30", "15:"); null when it is not one. */
export function readTypedTime(text: string): string | null {
  const t = text.trim().toLowerCase();
  const m = /^(\d{1,2})(?:[:.h](\d{0,2}))?$/.exec(t) ?? /^(\d{1,2})(\d{2})$/.exec(t);
  if (!m) return null;
  const hour = Number(m[1]);
  const minute = m[2] ? Number(m[2]) : 0;
  if (hour > 23 || minute > 59) return null;
  return `${pad(hour)}:${pad(minute)}`;
}

const daysIn = (year: number, month: number) => new Date(year, month, 0).getDate();

/**
 * "yyyy-MM-dd" from a typed date, its parts in the order of the date format in force (day, month,
 * year for Spanish), any non-digit between them, or digits alone ("1712", "171226", "17122026");
 * an ISO date is read too. A missing year is the current one; a two-digit year is of this century;
 * a year of one or three digits is not yet typed whole. Null when it names no day.
 */
export function readTypedDate(text: string, language: Language | string, today = new Date()): string | null {
  const t = text.trim();
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(t);
  const order = iso
    ? ['y', 'm', 'd']
    : [
        ...datePattern(language)
          .replace(/[^dMy]/g, '')
          .replace(/(.)\1+/g, '$1'),
      ].map((c) => c.toLowerCase());
  let parts = iso ? [iso[1]!, iso[2]!, iso[3]!] : t.split(/\D+/).filter(Boolean);
  if (parts.length === 1 && /^\d+$/.test(t)) parts = splitDigits(t, order);
  if (parts.length < 2 || parts.length > 3) return null;
  const read: Record<string, string> = {};
  (parts.length === 3 ? order : order.filter((k) => k !== 'y')).forEach((key, i) => (read[key] = parts[i]!));
  const yearText = read.y ?? String(today.getFullYear());
  if (yearText.length !== 2 && yearText.length !== 4) return null;
  const year = Number(yearText) + (yearText.length === 2 ? 2000 : 0);
  const month = Number(read.m);
  const day = Number(read.d);
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return null;
  return `${String(year).padStart(4, '0')}-${pad(month)}-${pad(day)}`;
}

/** Digits typed without separators: two for the day and the month, two or four for the year. */
function splitDigits(digits: string, order: string[]): string[] {
  const yearLength = digits.length === 8 ? 4 : digits.length === 6 ? 2 : digits.length === 4 ? 0 : -1;
  if (yearLength < 0) return [digits];
  const parts: string[] = [];
  let at = 0;
  for (const key of yearLength ? order : order.filter((k) => k !== 'y')) {
    const length = key === 'y' ? yearLength : 2;
    parts.push(digits.slice(at, at + length));
    at += length;
  }
  return parts;
}

/** The 42 days (six weeks) of a month's grid, the weeks beginning on `weekStart` (0 Sunday, 1 Monday...). */
export function monthGrid(year: number, month: number, weekStart: number): Date[] {
  const first = new Date(year, month, 1, 12);
  const back = (first.getDay() - weekStart + 7) % 7;
  return Array.from({ length: 42 }, (_, i) => new Date(year, month, 1 - back + i, 12));
}
