// How a repeating event unfolds into occurrences, and how one occurrence leaves its series.
import type { Event, Recurrence } from '../../model/types';
import { addLocalDays, addLocalMonths, localDayEnd, localDaysBetween, toDate, type Moment } from './localTime';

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

/** Candidate starts in time order, at most MAX_STEPS of them. */
function* candidates(start: Date, recurrence: Recurrence): Generator<Date> {
  const interval = intervalOf(recurrence);
  if (recurrence.freq === 'weekly') {
    const days = weekdays(recurrence, start);
    const sunday = addLocalDays(start, -start.getDay());
    let steps = 0;
    for (let week = 0; steps < MAX_STEPS; week += interval) {
      for (const w of days) {
        if (steps++ >= MAX_STEPS) return;
        yield addLocalDays(sunday, 7 * week + w);
      }
    }
    return;
  }
  for (let k = 0; k < MAX_STEPS; k++) {
    if (recurrence.freq === 'daily') yield addLocalDays(start, k * interval);
    else if (recurrence.freq === 'monthly') yield addLocalMonths(start, k * interval);
    else if (recurrence.freq === 'yearly') yield addLocalMonths(start, k * 12 * interval);
    else return;
  }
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

const occurrenceOf = (event: Event, start: Date, recurrent: boolean): Occurrence => {
  const iso = start.toISOString();
  return { id: `${event.id}@${iso}`, seriesId: event.id, start: iso, end: occurrenceEnd(event, start).toISOString(), recurrent };
};

const overlaps = (o: Occurrence, from: number, to: number) => Date.parse(o.start) < to && Date.parse(o.end) > from;

/** The occurrences of an event that overlap [from, to), ascending, at most `limit`. */
export function expandOccurrences(event: Event, from: Moment, to: Moment, limit = DEFAULT_LIMIT): Occurrence[] {
  const start = toDate(event.start);
  const lo = toDate(from).getTime();
  const hi = toDate(to).getTime();
  if (Number.isNaN(start.getTime())) return [];
  const recurrence = event.recurrence;
  if (!recurrence) {
    const only = occurrenceOf(event, start, false);
    return overlaps(only, lo, hi) && limit > 0 ? [only] : [];
  }
  const untilEnd = recurrence.until ? localDayEnd(recurrence.until) : null;
  const count = recurrence.count !== undefined && recurrence.count >= 1 ? Math.round(recurrence.count) : null;
  const exceptions = new Set(recurrence.exceptions ?? []);
  const found: Occurrence[] = [];
  let counted = 0;
  for (const candidate of candidates(start, recurrence)) {
    if (candidate.getTime() < start.getTime()) continue;
    if (untilEnd && candidate.getTime() > untilEnd.getTime()) break;
    if (count !== null && counted >= count) break;
    counted++;
    const occurrence = occurrenceOf(event, candidate, true);
    if (!exceptions.has(occurrence.start) && overlaps(occurrence, lo, hi)) {
      found.push(occurrence);
      if (found.length >= limit) break;
    }
    if (candidate.getTime() > hi) break;
  }
  return found;
}

/** The event with one occurrence taken out of its series; unchanged without a series or when already out. */
export function skipOccurrence(event: Event, start: string): Event {
  const recurrence = event.recurrence;
  if (!recurrence || recurrence.exceptions?.includes(start)) return event;
  return { ...event, recurrence: { ...recurrence, exceptions: [...(recurrence.exceptions ?? []), start] } };
}

/** The event without its series. */
export function detachSeries(event: Event): Event {
  if (!event.recurrence) return event;
  const { recurrence: _recurrence, ...rest } = event;
  return rest;
}
