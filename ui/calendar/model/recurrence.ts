// How a repeating event unfolds into occurrences, and how one occurrence leaves its series.
import type { Event, Recurrence } from '../../model/types';
import { isoText } from './isoText';
import { addLocalDays, addLocalMonths, DAY_MS, localDayEnd, localDaysBetween, toDate, type Moment } from './localTime';

export interface Occurrence {
  id: string;
  seriesId: string;
  start: string;
  end: string;
  recurrent: boolean;
}

export const MAX_STEPS = 20_000;
export const DEFAULT_LIMIT = 400;

const weekdays = (recurrence: Recurrence, start: Date): number[] => {
  const list = (recurrence.byWeekday ?? []).filter((w) => Number.isInteger(w) && w >= 0 && w <= 6);
  return list.length ? [...new Set(list)].sort((a, b) => a - b) : [start.getDay()];
};

/** The stored interval read as the model says: rounded, at least 1. */
export function intervalOf(recurrence: Recurrence): number {
  const n = Math.round(Number(recurrence.interval));
  return Number.isFinite(n) && n >= 1 ? n : 1;
}

/** `addLocalDays` from one fixed moment, its local fields read once rather than at every step. */
function daysAfter(from: Date): (days: number) => Date {
  const [y, m, d, h, min, sec, ms] = [
    from.getFullYear(),
    from.getMonth(),
    from.getDate(),
    from.getHours(),
    from.getMinutes(),
    from.getSeconds(),
    from.getMilliseconds(),
  ];
  return (days) => new Date(y, m, d + days, h, min, sec, ms);
}

/**
 * Candidate starts in time order, one per call (null after the last), at most MAX_STEPS of them
 * counted from the series start. `skipDays` whole days from the start may be passed over (daily
 * and weekly rules), so a window far into a series does not walk every earlier step; the steps
 * passed over still count. A plain stepper rather than a generator: resuming one cost more than
 * the step itself on a first draw.
 */
function candidates(start: Date, recurrence: Recurrence, skipDays = 0): () => Date | null {
  const interval = intervalOf(recurrence);
  if (recurrence.freq === 'weekly') {
    const days = weekdays(recurrence, start);
    const sunday = daysAfter(addLocalDays(start, -start.getDay()));
    const skipped = Math.max(0, Math.floor(skipDays / 7 / interval));
    let steps = skipped * days.length;
    let week = skipped * interval;
    let i = 0;
    return () => {
      if (steps >= MAX_STEPS) return null;
      steps++;
      const next = sunday(7 * week + days[i]);
      if (++i === days.length) {
        i = 0;
        week += interval;
      }
      return next;
    };
  }
  const freq = recurrence.freq;
  if (freq !== 'daily' && freq !== 'monthly' && freq !== 'yearly') return () => null;
  let k = freq === 'daily' ? Math.max(0, Math.floor(skipDays / interval)) : 0;
  const day = daysAfter(start);
  return () => {
    if (k >= MAX_STEPS) return null;
    const n = k++;
    return freq === 'daily' ? day(n * interval) : addLocalMonths(start, (freq === 'yearly' ? 12 : 1) * n * interval);
  };
}

/**
 * The end of an occurrence starting at `start`: timed events keep their length in milliseconds;
 * all-day events keep their number of local days, so their ends stay on local midnight across
 * daylight-saving changes.
 */
function occurrenceEnd(event: Event, start: Date): Date {
  if (event.allDay) return addLocalDays(start, localDaysBetween(event.start, event.end));
  return new Date(start.getTime() + (toDate(event.end).getTime() - toDate(event.start).getTime()));
}

// What `new Date(ms).getTime()` gives, without the Date: past the last valid instant, NaN.
const timeClip = (ms: number) => (Math.abs(ms) <= 8.64e15 ? ms : NaN);

/**
 * Where unfolding puts what it finds: the occurrences and, at the same index, their start and end
 * instants (ms), which it knows already, so a caller sorting or placing them parses no text again.
 */
export interface OccurrenceSink {
  occurrences: Occurrence[];
  starts: number[];
  ends: number[];
}

/** The occurrences of an event that overlap [from, to), ascending, at most `limit`. */
export function expandOccurrences(event: Event, from: Moment, to: Moment, limit = DEFAULT_LIMIT): Occurrence[] {
  const sink: OccurrenceSink = { occurrences: [], starts: [], ends: [] };
  unfoldInto(sink, event, toDate(from).getTime(), toDate(to).getTime(), limit);
  return sink.occurrences;
}

/** `expandOccurrences` over [lo, hi) in ms, appended to `sink`; returns how many it added. */
export function unfoldInto(sink: OccurrenceSink, event: Event, lo: number, hi: number, limit = DEFAULT_LIMIT): number {
  const start = toDate(event.start);
  const startMs = start.getTime();
  if (Number.isNaN(startMs)) return 0;
  const recurrence = event.recurrence;
  if (!recurrence) {
    const iso = isoText(startMs);
    const endMs = occurrenceEnd(event, start).getTime();
    // both texts are made first, as an invalid end throws whether or not the event is shown
    const endIso = isoText(endMs);
    if (!(startMs < hi && endMs > lo && limit > 0)) return 0;
    sink.occurrences.push({ id: `${event.id}@${iso}`, seriesId: event.id, start: iso, end: endIso, recurrent: false });
    sink.starts.push(startMs);
    sink.ends.push(endMs);
    return 1;
  }
  const untilEnd = recurrence.until ? localDayEnd(recurrence.until) : null;
  const count = recurrence.count !== undefined && recurrence.count >= 1 ? Math.round(recurrence.count) : null;
  const exceptions = new Set(recurrence.exceptions ?? []);
  // An occurrence lasts at most this long; a candidate ending before the window is not built.
  const spanMs = event.allDay ? (localDaysBetween(event.start, event.end) + 1) * DAY_MS : toDate(event.end).getTime() - startMs;
  // With a count every earlier step must be counted, so only open-ended rules jump ahead (two days
  // of margin for the longest day and the change of clocks).
  const skipDays = count === null ? localDaysBetween(start, new Date(lo)) - Math.ceil(Math.max(0, spanMs) / DAY_MS) - 2 : 0;
  // The window test runs on numbers; the texts are built only for occurrences kept.
  const lengthMs = toDate(event.end).getTime() - startMs;
  const allDays = event.allDay ? localDaysBetween(event.start, event.end) : 0;
  let found = 0;
  let counted = 0;
  const next = candidates(start, recurrence, skipDays);
  for (let candidate = next(); candidate; candidate = next()) {
    const at = candidate.getTime();
    if (at < startMs) continue;
    if (untilEnd && at > untilEnd.getTime()) break;
    if (count !== null && counted >= count) break;
    counted++;
    if (at + spanMs <= lo) continue;
    const endMs = event.allDay ? addLocalDays(candidate, allDays).getTime() : timeClip(at + lengthMs);
    if (at < hi && endMs > lo) {
      const iso = isoText(at);
      if (exceptions.size === 0 || !exceptions.has(iso)) {
        sink.occurrences.push({ id: `${event.id}@${iso}`, seriesId: event.id, start: iso, end: isoText(endMs), recurrent: true });
        sink.starts.push(at);
        sink.ends.push(endMs);
        if (++found >= limit) break;
      }
    }
    if (at > hi) break;
  }
  return found;
}
