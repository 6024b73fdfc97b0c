// The shown events' occurrences by week, built once per list of events: a window reads only the
// weeks it covers, instead of every event and series being looked at again for each window. A
// week's occurrences are unfolded the first time a window needs it, and kept with the list.
import { isVisibleEvent, type OccurrenceItem } from '../../model/calendarLayout';
import type { Event } from '../../model/types';
import { DAY_MS } from './localTime';
import { expandOccurrences, singleOccurrence } from './recurrence';

interface Entry {
  item: OccurrenceItem;
  at: number;
  end: number;
  /** The event's place in the list: occurrences starting together keep the list's order. */
  rank: number;
}

interface Single {
  event: Event;
  rank: number;
  /** The first week it is listed in. */
  week: number;
  item?: OccurrenceItem | null;
}

export interface OccurrenceIndex {
  /** Where week 0 starts; weeks are runs of seven days of 24 hours from there. */
  readonly base: number;
  readonly series: readonly { event: Event; rank: number }[];
  /** Plain events by the weeks they may touch. */
  readonly singlesByWeek: ReadonlyMap<number, readonly Single[]>;
  /** Plain events over more weeks than is worth listing them in each: looked at for every week. */
  readonly longSingles: readonly Single[];
  readonly weeks: Map<number, Entry[]>;
}

/** A plain event listed in more weeks than this is looked at for every week instead. */
const LISTED_WEEKS = 8;
const WEEK_MS = 7 * DAY_MS;

/** The week holding the instant `ms`. */
export const weekOf = (index: Pick<OccurrenceIndex, 'base'>, ms: number) => Math.floor((ms - index.base) / WEEK_MS);
export const weekStartMs = (index: Pick<OccurrenceIndex, 'base'>, week: number) => index.base + week * WEEK_MS;

/**
 * `base` is where the weeks start: the start of the first window asked, so that window and the
 * windows of the same view after it cover whole weeks. Any base gives the same occurrences.
 */
export function buildOccurrenceIndex(events: readonly Event[], accountId: string, base: number): OccurrenceIndex {
  const at0 = { base };
  const series: { event: Event; rank: number }[] = [];
  const singlesByWeek = new Map<number, Single[]>();
  const longSingles: Single[] = [];
  events.forEach((event, rank) => {
    if (!isVisibleEvent(event, accountId)) return;
    if (event.recurrence) {
      series.push({ event, rank });
      return;
    }
    const at = Date.parse(event.start);
    if (Number.isNaN(at)) return;
    // an all-day event's drawn end may differ from its stored one by less than a day
    const last = Math.max(at, Date.parse(event.end) || at) + DAY_MS;
    const first = weekOf(at0, at);
    const to = weekOf(at0, last);
    const single: Single = { event, rank, week: first };
    if (to - first > LISTED_WEEKS) {
      longSingles.push(single);
      return;
    }
    for (let w = first; w <= to; w++) {
      const list = singlesByWeek.get(w);
      if (list) list.push(single);
      else singlesByWeek.set(w, [single]);
    }
  });
  return { base, series, singlesByWeek, longSingles, weeks: new Map() };
}

function itemOf(single: Single): OccurrenceItem | null {
  if (single.item === undefined) {
    const occurrence = singleOccurrence(single.event);
    single.item = occurrence && { event: single.event, occurrence };
  }
  return single.item;
}

/**
 * Unfolds the weeks `first`…`last` (none of them built yet) in one pass over the events, and keeps
 * each week's list: every occurrence that starts in the week or runs into it (one ending at its
 * first moment too), by start.
 */
function unfoldWeeks(index: OccurrenceIndex, first: number, last: number) {
  const lo = weekStartMs(index, first) - 1;
  const hi = weekStartMs(index, last + 1);
  const found: Entry[] = [];
  const single = (s: Single) => {
    const item = itemOf(s);
    if (!item) return;
    const at = Date.parse(item.occurrence.start);
    const end = Date.parse(item.occurrence.end);
    if (at < hi && end > lo) found.push({ item, at, end, rank: s.rank });
  };
  // each plain event once: in the first week of the run it is listed in
  for (let w = first; w <= last; w++) index.singlesByWeek.get(w)?.forEach((s) => (s.week === w || w === first) && single(s));
  index.longSingles.forEach(single);
  for (const { event, rank } of index.series) {
    // a timed occurrence lasts as long as its series' first one; an all-day one by the calendar
    const length = event.allDay ? NaN : Date.parse(event.end) - Date.parse(event.start);
    for (const occurrence of expandOccurrences(event, new Date(lo), new Date(hi), Infinity)) {
      const at = Date.parse(occurrence.start);
      found.push({ item: { event, occurrence }, at, end: Number.isNaN(length) ? Date.parse(occurrence.end) : at + length, rank });
    }
  }
  found.sort((a, b) => a.at - b.at || a.rank - b.rank);
  const weeks: Entry[][] = [];
  for (let w = first; w <= last; w++) weeks.push([]);
  for (const e of found) {
    // in the week it starts in, and in each later one it runs into
    const from = Math.max(first, weekOf(index, e.at));
    for (let w = from; w <= last && (w === from || weekStartMs(index, w) - 1 < e.end); w++) weeks[w - first].push(e);
  }
  weeks.forEach((entries, i) => index.weeks.set(first + i, entries));
}

function weekEntries(index: OccurrenceIndex, week: number): Entry[] {
  return index.weeks.get(week)!;
}

/** The occurrences overlapping [from, to), sorted by start, those starting together in the list's order. */
export function occurrencesOfIndex(index: OccurrenceIndex, from: Date, to: Date): OccurrenceItem[] {
  const f = from.getTime();
  const t = to.getTime();
  if (!(t > f)) return [];
  const first = weekOf(index, f);
  const last = weekOf(index, t - 1);
  // the weeks not built yet, each run of them in one pass
  for (let w = first; w <= last; w++) {
    if (index.weeks.has(w)) continue;
    let end = w;
    while (end < last && !index.weeks.has(end + 1)) end++;
    unfoldWeeks(index, w, end);
    w = end;
  }
  const out: OccurrenceItem[] = [];
  for (let w = first; w <= last; w++) {
    const start = weekStartMs(index, w);
    for (const e of weekEntries(index, w)) {
      // one already met in an earlier week of the window comes from there
      if (w > first && e.at < start) continue;
      if (e.at < t && e.end > f) out.push(e.item);
    }
  }
  return out;
}

const built = new WeakMap<readonly Event[], Map<string, OccurrenceIndex>>();

/** The index of a list of events for an account ('' for all), built once per list; `base` as for `buildOccurrenceIndex`. */
export function occurrenceIndex(events: readonly Event[], accountId: string, base: number): OccurrenceIndex {
  let byAccount = built.get(events);
  if (!byAccount) built.set(events, (byAccount = new Map()));
  let index = byAccount.get(accountId);
  if (!index) byAccount.set(accountId, (index = buildOccurrenceIndex(events, accountId, base)));
  return index;
}
