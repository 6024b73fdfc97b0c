import { useMemo } from 'react';
import { isVisibleEvent, type OccurrenceItem } from '../../model/calendarLayout';
import type { Event } from '../../model/types';
import { unfoldBatch, unfoldOccurrences, type UnfoldBatch, type UnfoldedOccurrences } from '../model/recurrence';

// Per series (an event object is never changed, only replaced), the windows it was unfolded over:
// a change to one event makes a new list, and the other series in it unfold nothing again.
const seriesWindows = new WeakMap<Event, Map<string, UnfoldedOccurrences>>();
const KEPT_PER_SERIES = 8;

function seriesOccurrences(event: Event, from: Date, to: Date, batch: UnfoldBatch): UnfoldedOccurrences {
  let windows = seriesWindows.get(event);
  if (!windows) seriesWindows.set(event, (windows = new Map()));
  const key = `${from.getTime()}|${to.getTime()}`;
  let found = windows.get(key);
  if (!found) {
    found = unfoldOccurrences(event, from, to, undefined, batch);
    if (windows.size >= KEPT_PER_SERIES) windows.delete(windows.keys().next().value!);
    windows.set(key, found);
  }
  return found;
}

/**
 * Whether an instant is written as `toISOString` writes one (four-digit year, UTC): such texts
 * compare in time order as texts, so most events are tested against a window without reading them.
 */
const isPlainIso = (s: string) =>
  s.length === 24 &&
  s.charCodeAt(23) === 90 && // Z
  s.charCodeAt(10) === 84 && // T
  s.charCodeAt(4) === 45 &&
  s.charCodeAt(7) === 45 &&
  s.charCodeAt(13) === 58 &&
  s.charCodeAt(16) === 58 &&
  s.charCodeAt(19) === 46;

/** Whether a single event lies wholly before or after [from, to), its texts compared as texts when they can be. */
function outside(event: Event, f: number, t: number, fromIso: string | null, toIso: string | null): boolean {
  if (fromIso !== null && toIso !== null && isPlainIso(event.start) && isPlainIso(event.end)) return event.start >= toIso || event.end <= fromIso;
  return Date.parse(event.start) >= t || Date.parse(event.end) <= f;
}

const plainIsoOf = (ms: number) => {
  const iso = new Date(ms).toISOString();
  return isPlainIso(iso) ? iso : null;
};

/** The occurrences of the shown events inside a window, sorted by start. */
export function occurrencesIn(events: readonly Event[], accountId: string, from: Date, to: Date): OccurrenceItem[] {
  const found: { item: OccurrenceItem; at: number }[] = [];
  const f = from.getTime();
  const t = to.getTime();
  const fromIso = plainIsoOf(f);
  const toIso = plainIsoOf(t);
  // one batch for the window: each day's zone offset is worked out once for all its events
  const batch = unfoldBatch();
  for (const event of events) {
    if (!isVisibleEvent(event, accountId)) continue;
    let unfolded: UnfoldedOccurrences;
    if (event.recurrence) unfolded = seriesOccurrences(event, from, to, batch);
    // a single event outside the window needs no expansion
    else if (outside(event, f, t, fromIso, toIso)) continue;
    else unfolded = unfoldOccurrences(event, from, to, undefined, batch);
    const { occurrences, starts } = unfolded;
    for (let i = 0; i < occurrences.length; i++) found.push({ item: { event, occurrence: occurrences[i] }, at: starts[i] });
  }
  return found.sort((a, b) => a.at - b.at).map((x) => x.item);
}

// Per list of events (a new list whenever one changes), the windows already unfolded: going back
// to a view, or drawing the page again, reuses the same items.
const unfolded = new WeakMap<readonly Event[], Map<string, OccurrenceItem[]>>();
const KEPT_WINDOWS = 8;

const windowKey = (accountId: string, from: Date, to: Date) => `${accountId}|${from.getTime()}|${to.getTime()}`;

export function occurrencesMemo(events: readonly Event[], accountId: string, from: Date, to: Date): OccurrenceItem[] {
  let windows = unfolded.get(events);
  if (!windows) unfolded.set(events, (windows = new Map()));
  const key = windowKey(accountId, from, to);
  let items = windows.get(key);
  // the least recently used window goes first (a window used again moves to the end)
  if (items) windows.delete(key);
  else {
    items = occurrencesIn(events, accountId, from, to);
    if (windows.size >= KEPT_WINDOWS) windows.delete(windows.keys().next().value!);
  }
  windows.set(key, items);
  return items;
}

/** The window's occurrences if they are already unfolded, without unfolding them. */
export function unfoldedWindow(events: readonly Event[], accountId: string, from: Date, to: Date): OccurrenceItem[] | undefined {
  return unfolded.get(events)?.get(windowKey(accountId, from, to));
}

const NO_EVENTS: readonly Event[] = [];

export function useOccurrences(events: readonly Event[] | undefined, accountId: string, from: Date, to: Date): OccurrenceItem[] {
  const fromMs = from.getTime();
  const toMs = to.getTime();
  return useMemo(() => occurrencesMemo(events ?? NO_EVENTS, accountId, new Date(fromMs), new Date(toMs)), [events, accountId, fromMs, toMs]);
}
