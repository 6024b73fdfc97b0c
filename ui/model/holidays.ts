// Public and user holidays: reading the service's answer, the user's own days and the turn of the year.
import { countryName } from './holidayCountries';
import type { ManualHoliday } from './settings';

export interface Holiday {
  date: string;
  localName: string;
  name: string;
  countryCode: string;
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;
const text = (v: unknown): string => (v == null ? '' : String(v));

/** The service's JSON answer as holidays sorted by date; anything that is not a list reads as none. */
export function holidaysOfAnswer(body: unknown, code: string): Holiday[] {
  if (!Array.isArray(body)) return [];
  const list: Holiday[] = [];
  for (const item of body) {
    if (!item || typeof item !== 'object') continue;
    const raw = item as Record<string, unknown>;
    if (typeof raw.date !== 'string' || !DATE.test(raw.date.slice(0, 10))) continue;
    list.push({
      date: raw.date.slice(0, 10),
      localName: text(raw.localName || raw.name),
      name: text(raw.name || raw.localName),
      countryCode: text(raw.countryCode || code),
    });
  }
  return list.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

export function holidayOfManual(m: ManualHoliday): Holiday {
  return { date: m.date, localName: m.name, name: m.name, countryCode: m.countryCode || 'custom' };
}

export const isUserHoliday = (h: Holiday) => !h.countryCode || h.countryCode === 'custom';

export function holidayName(h: Holiday, language: string): string {
  return language === 'es' ? h.localName || h.name : h.name || h.localName;
}

export function holidayCountryLabel(h: Holiday, language: string): string {
  return isUserHoliday(h) ? '' : countryName(h.countryCode, language);
}

/** The countries the calendar asks for: home and extra, once each, in table order; a filter on one of them keeps only it. */
export function requestedCountries(order: readonly string[], own: string, extra: readonly string[], filter: string): string[] {
  const chosen = new Set([own, ...extra].map((x) => x.trim().toUpperCase()).filter(Boolean));
  const list = order.filter((code) => chosen.has(code));
  const f = filter.trim().toUpperCase();
  return f && list.includes(f) ? [f] : list;
}

/** A day's holidays under the filter: the filtered country's and the user's own. */
export function filterDayHolidays(list: readonly Holiday[], filter: string, shown: readonly string[]): Holiday[] {
  const f = filter.trim().toUpperCase();
  if (!f || !shown.includes(f)) return [...list];
  return list.filter((h) => isUserHoliday(h) || h.countryCode === f);
}

const pad = (n: number) => String(n).padStart(2, '0');

/** The same month and day in another year; a day the month lacks becomes its last. */
export function sameDayInYear(date: string, year: number): string {
  const month = Number(date.slice(5, 7));
  const day = Number(date.slice(8, 10));
  const last = new Date(year, month, 0).getDate();
  return `${year}-${pad(month)}-${pad(Math.min(day, last))}`;
}

export const earlierHolidays = (list: readonly ManualHoliday[], year: number) => list.filter((h) => Number(h.date.slice(0, 4)) < year);

export function needsRollover(list: readonly ManualHoliday[], manualYear: number | undefined, year: number): boolean {
  return (manualYear ?? 0) < year && earlierHolidays(list, year).length > 0;
}

export function moveHolidaysToYear(list: readonly ManualHoliday[], year: number): ManualHoliday[] {
  return list.map((h) => (Number(h.date.slice(0, 4)) < year ? { ...h, date: sameDayInYear(h.date, year) } : h));
}

export function dropEarlierHolidays(list: readonly ManualHoliday[], year: number): ManualHoliday[] {
  return list.filter((h) => Number(h.date.slice(0, 4)) >= year);
}

export function newManualHoliday(date: string, name: string, country: string, now = Date.now()): ManualHoliday | null {
  if (!DATE.test(date) || !name.trim()) return null;
  return { id: `hol-${now.toString(36)}`, date, name: name.trim(), countryCode: country };
}

export const holidayIconKey = (h: Holiday) => `${h.countryCode}|${h.name}`;

export function defaultHolidayIcon(h: Holiday): string | undefined {
  return /^christmas(\s+day)?$/i.test(h.name.trim()) ? 'system:Navidad/Santa.svg' : undefined;
}

/** Up to two icons of a day's holidays: the user's choice, else the default; unknown ids and repeats skipped. */
export function dayHolidayIcons(list: readonly Holiday[], map: Readonly<Record<string, string>>, known: (id: string) => boolean): string[] {
  const out: string[] = [];
  for (const h of list) {
    const key = holidayIconKey(h);
    const id = key in map ? map[key] : defaultHolidayIcon(h);
    if (id && known(id) && !out.includes(id)) out.push(id);
    if (out.length === 2) break;
  }
  return out;
}
