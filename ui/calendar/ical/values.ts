// Dates, durations and repeat rules of iCalendar values.
import type { Recurrence } from '../../model/types';
import { addLocalDays, localDateText } from '../model/localTime';
import { localInstant, type WallClock } from './zones';

export interface IcsTime {
  iso: string;
  allDay: boolean;
}

/** Turns a wall-clock time under a TZID into an instant. */
export type ZoneResolve = (wall: WallClock, tzid: string) => number;

const floatingOnly: ZoneResolve = (wall) => localInstant(wall);

const validDate = (y: number, m: number, d: number) => {
  const probe = new Date(Date.UTC(y, m - 1, d));
  return probe.getUTCFullYear() === y && probe.getUTCMonth() === m - 1 && probe.getUTCDate() === d;
};

/** A DATE or DATE-TIME value with the parameters of its line; null when it reads as neither. */
export function readIcsTime(raw: string, params: Readonly<Record<string, string>> = {}, resolve: ZoneResolve = floatingOnly): IcsTime | null {
  const value = raw.trim();
  const isDate = params.VALUE?.toUpperCase() === 'DATE';
  const day = /^(\d{4})(\d{2})(\d{2})$/.exec(value);
  if (day || isDate) {
    if (!day) return null;
    const [y, m, d] = [Number(day[1]), Number(day[2]), Number(day[3])];
    if (!validDate(y, m, d)) return null;
    return { iso: new Date(y, m - 1, d).toISOString(), allDay: true };
  }
  const match = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})(Z?)$/i.exec(value);
  if (!match) return null;
  const wall: WallClock = {
    year: Number(match[1]),
    month: Number(match[2]),
    day: Number(match[3]),
    hour: Number(match[4]),
    minute: Number(match[5]),
    second: Number(match[6]),
  };
  if (!validDate(wall.year, wall.month, wall.day) || wall.hour > 23 || wall.minute > 59 || wall.second > 60) return null;
  let instant: number;
  if (match[7]) instant = Date.UTC(wall.year, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second);
  else if (params.TZID?.trim()) instant = resolve(wall, params.TZID);
  else instant = localInstant(wall);
  return { iso: new Date(instant).toISOString(), allDay: false };
}

/** A DURATION in minutes (weeks, days, hours, minutes, seconds); null unless above 0. */
export function readDurationMinutes(raw: string): number | null {
  const match = /^P(?:(\d+)W)?(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?)?$/i.exec(raw.trim());
  if (!match || raw.trim().toUpperCase().endsWith('T')) return null;
  const [w, d, h, m, s] = match.slice(1).map((x) => Number(x ?? 0));
  const minutes = 7 * 1440 * w + 1440 * d + 60 * h + m + Math.round(s / 60);
  return minutes > 0 ? minutes : null;
}

/** An instant plus minutes; whole days of an all-day time go by the local calendar. */
export function plusMinutes(time: IcsTime, minutes: number): string {
  if (time.allDay && minutes % 1440 === 0) return addLocalDays(time.iso, minutes / 1440).toISOString();
  return new Date(Date.parse(time.iso) + minutes * 60_000).toISOString();
}

const WEEKDAY_CODES = ['SU', 'MO', 'TU', 'WE', 'TH', 'FR', 'SA'];
const FREQS = new Set(['DAILY', 'WEEKLY', 'MONTHLY', 'YEARLY']);

/** The subset of an RRULE the calendar keeps; null for another frequency. */
export function readRecurrence(raw: string): Recurrence | null {
  const parts: Record<string, string> = {};
  for (const piece of raw.split(';')) {
    const eq = piece.indexOf('=');
    if (eq > 0) parts[piece.slice(0, eq).trim().toUpperCase()] = piece.slice(eq + 1).trim();
  }
  const freq = (parts.FREQ ?? '').toUpperCase();
  if (!FREQS.has(freq)) return null;
  const interval = Math.round(Number(parts.INTERVAL ?? 1));
  const recurrence: Recurrence = { freq: freq.toLowerCase() as Recurrence['freq'], interval: Number.isFinite(interval) && interval >= 1 ? interval : 1 };
  if (freq === 'WEEKLY' && parts.BYDAY) {
    const days = parts.BYDAY.split(',')
      .map((item) => WEEKDAY_CODES.indexOf(item.trim().slice(-2).toUpperCase()))
      .filter((w) => w >= 0);
    if (days.length) recurrence.byWeekday = [...new Set(days)].sort((a, b) => a - b);
  }
  const count = Math.round(Number(parts.COUNT));
  if (parts.COUNT && Number.isFinite(count) && count >= 1) recurrence.count = count;
  else if (parts.UNTIL) {
    const until = readIcsTime(parts.UNTIL);
    if (until) recurrence.until = localDateText(until.iso);
  }
  return recurrence;
}
