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
 * year for Spanish), any non-digit between them; an ISO date is read too. A missing year is the
 * current one; a two-digit year is of this century. Null when it names no day.
 */
export function readTypedDate(text: string, language: Language | string, today = new Date()): string | null {
  const t = text.trim();
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(t);
  const parts = iso ? [iso[1], iso[2], iso[3]] : t.split(/\D+/).filter(Boolean);
  let order: string[];
  if (iso) order = ['y', 'm', 'd'];
  else {
    const pattern = datePattern(language);
    order = [...pattern.replace(/[^dMy]/g, '').replace(/(.)\1+/g, '$1')].map((c) => c.toLowerCase());
  }
  if (parts.length < 2 || parts.length > 3) return null;
  const read: Record<string, number> = { y: today.getFullYear() };
  const used = parts.length === 3 ? order : order.filter((k) => k !== 'y');
  used.forEach((key, i) => (read[key] = Number(parts[i])));
  let year = read.y!;
  if (parts.length === 3 && (parts[order.indexOf('y')] ?? '').length <= 2) year += 2000;
  const month = read.m!;
  const day = read.d!;
  if (!(year >= 1 && year <= 9999) || month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return null;
  return `${String(year).padStart(4, '0')}-${pad(month)}-${pad(day)}`;
}

/** The 42 days (six weeks) of a month's grid, the weeks beginning on `weekStart` (0 Sunday, 1 Monday...). */
export function monthGrid(year: number, month: number, weekStart: number): Date[] {
  const first = new Date(year, month, 1, 12);
  const back = (first.getDay() - weekStart + 7) % 7;
  return Array.from({ length: 42 }, (_, i) => new Date(year, month, 1 - back + i, 12));
}
