// The calendar's days, weekdays and times of day are the computer's local ones.

export type Moment = Date | string | number;

export const DAY_MS = 86_400_000;

export const toDate = (moment: Moment): Date => (moment instanceof Date ? moment : new Date(moment));

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** The local calendar date of an instant, YYYY-MM-DD. */
export function localDateText(moment: Moment): string {
  const d = toDate(moment);
  return `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Local midnight at the start of a YYYY-MM-DD date, or null for another text. */
export function localMidnight(date: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return null;
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
}

/** The last moment of a local date: 23:59:59.999. */
export function localDayEnd(date: string): Date | null {
  const start = localMidnight(date);
  return start && new Date(start.getFullYear(), start.getMonth(), start.getDate(), 23, 59, 59, 999);
}

/** The same local time of day, `days` calendar days later (daylight-saving changes keep the clock time). */
export function addLocalDays(moment: Moment, days: number): Date {
  const d = toDate(moment);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + days, d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds());
}

const daysInMonth = (year: number, month: number) => new Date(year, month + 1, 0).getDate();

/** The same local time `months` later, the day falling back to the last day of a shorter month. */
export function addLocalMonths(moment: Moment, months: number): Date {
  const d = toDate(moment);
  const year = d.getFullYear() + Math.floor((d.getMonth() + months) / 12);
  const month = (((d.getMonth() + months) % 12) + 12) % 12;
  const day = Math.min(d.getDate(), daysInMonth(year, month));
  return new Date(year, month, day, d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds());
}

/** Whole local calendar days from the date of `a` to the date of `b` (not hours / 24: days may be 23 or 25 hours). */
export function localDaysBetween(a: Moment, b: Moment): number {
  const x = toDate(a);
  const y = toDate(b);
  return Math.round((Date.UTC(y.getFullYear(), y.getMonth(), y.getDate()) - Date.UTC(x.getFullYear(), x.getMonth(), x.getDate())) / DAY_MS);
}
