// Date formatting that depends on the interface language and on the date-format setting.
import { addDays, differenceInCalendarDays, isValid, parseISO, type Locale } from 'date-fns';
import { enUS, es } from 'date-fns/locale';
import type { Language } from './lookup';
import { formatPattern } from './patternFormat';

export const dateFormats = ['locale', 'dmy', 'mdy', 'iso', 'dot'] as const;
export type DateFormat = (typeof dateFormats)[number];

// One format in force per window; the store sets it from the settings.
let current: DateFormat = 'locale';

export function setDateFormat(value: string | null | undefined): void {
  current = (dateFormats as readonly string[]).includes(value ?? '') ? (value as DateFormat) : 'locale';
}

export function currentDateFormat(): DateFormat {
  return current;
}

export function isLocaleDateFormat(): boolean {
  return current === 'locale';
}

export function dateLocaleOf(language: Language | string): Locale {
  return language === 'es' ? es : enUS;
}

export function datePattern(language: Language | string, { withYear = true } = {}): string {
  const table: Record<Exclude<DateFormat, 'locale'>, [string, string]> = {
    dmy: ['dd/MM/yyyy', 'dd/MM'],
    mdy: ['MM/dd/yyyy', 'MM/dd'],
    iso: ['yyyy-MM-dd', 'MM-dd'],
    dot: ['dd.MM.yyyy', 'dd.MM'],
  };
  const key = current === 'locale' ? (language === 'es' ? 'dmy' : 'mdy') : current;
  return table[key][withYear ? 0 : 1];
}

/** Noon of a YYYY-MM-DD day (so no time-zone shift moves it); other texts as date-times. */
export function parseDay(text: string | null | undefined): Date | null {
  if (!text) return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  if (m) return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12, 0, 0, 0);
  const parsed = new Date(text);
  return isValid(parsed) ? parsed : null;
}

export function isoDay(value: Date | string | null | undefined): string {
  const date = typeof value === 'string' ? parseDay(value) : value;
  if (!date || !isValid(date)) return '';
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

// every view prints its dates here, the desk thousands at a time: patterns parsed once
const fmt = (date: Date, pattern: string, language: Language | string) => formatPattern(date, pattern, dateLocaleOf(language));

const toDate = (iso: string | Date) => (iso instanceof Date ? iso : parseISO(iso));

export function formatDate(date: Date, language: Language | string, withYear = true): string {
  return fmt(date, datePattern(language, { withYear }), language);
}

export function formatLongDate(dayText: string, language: Language | string): string {
  const date = parseDay(dayText);
  if (!date) return dayText;
  if (current !== 'locale') return formatDate(date, language, true);
  return fmt(date, language === 'es' ? "d 'de' MMMM 'de' yyyy" : 'MMMM d, yyyy', language);
}

export function formatTime(iso: string | Date): string {
  return formatPattern(toDate(iso), 'HH:mm', enUS);
}

export function formatDay(iso: string | Date, language: Language | string, now = new Date()): string {
  const date = toDate(iso);
  const es = language === 'es';
  const diff = differenceInCalendarDays(date, now);
  if (diff === 0) return es ? 'Hoy' : 'Today';
  if (diff === -1) return es ? 'Ayer' : 'Yesterday';
  if (diff === 1) return es ? 'Mañana' : 'Tomorrow';
  if (diff <= -2 && diff >= -6) return fmt(date, 'EEEE', language);
  if (current !== 'locale') return formatDate(date, language, true);
  if (date.getFullYear() === now.getFullYear()) return fmt(date, es ? "d 'de' MMM" : 'MMM d', language);
  return fmt(date, 'd MMM yyyy', language);
}

export function formatStamp(iso: string | Date, language: Language | string, now = new Date()): string {
  const date = toDate(iso);
  if (differenceInCalendarDays(date, now) === 0) return formatTime(date);
  if (current !== 'locale') return `${formatDate(date, language, true)} ${formatTime(date)}`;
  const es = language === 'es';
  const sameYear = date.getFullYear() === now.getFullYear();
  const pattern = sameYear ? (es ? 'd MMM' : 'MMM d') : es ? 'd MMM yy' : 'MMM d, yy';
  return `${fmt(date, pattern, language)} ${formatTime(date)}`;
}

export type Scale = 'day' | 'week' | 'month' | 'rail';

export function formatScaleTitle(iso: string | Date, scale: Scale, language: Language | string, now = new Date()): string {
  const date = toDate(iso);
  if (scale === 'month') return fmt(date, 'MMMM yyyy', language);
  if (scale === 'week') {
    const monday = addDays(date, -((date.getDay() + 6) % 7));
    const sunday = addDays(monday, 6);
    const one = (d: Date) => (current === 'locale' ? fmt(d, 'd MMM', language) : formatDate(d, language, false));
    return `${one(monday)} – ${one(sunday)}`;
  }
  return formatDay(date, language, now);
}

export function formatFullDateTime(iso: string | Date, language: Language | string): string {
  const date = toDate(iso);
  if (current !== 'locale') return `${formatDate(date, language, true)}, ${formatTime(date)}`;
  return fmt(date, language === 'es' ? "EEEE d 'de' MMMM, HH:mm" : 'EEEE, MMMM d, HH:mm', language);
}

export function formatMonthYear(date: Date, language: Language | string): string {
  return fmt(date, 'MMMM yyyy', language);
}

export function formatWeekdayLetter(date: Date, language: Language | string): string {
  return fmt(date, 'EEEEE', language);
}
