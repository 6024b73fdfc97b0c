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

/** The occurrences of the shown events inside a window, sorted by start. */
export function occurrencesIn(events: readonly Event[], accountId: string, from: Date, to: Date): OccurrenceItem[] {
  const found: { item: OccurrenceItem; at: number }[] = [];
  const f = from.getTime();
  const t = to.getTime();
  // one batch for the window: each day's zone offset and texts are worked out once for all its events
  const batch = unfoldBatch();
  for (const event of events) {
    if (!isVisibleEvent(event, accountId)) continue;
    let unfolded: UnfoldedOccurrences;
    if (event.recurrence) unfolded = seriesOccurrences(event, from, to, batch);
    // a single event outside the window needs no expansion
    else if (Date.parse(event.start) >= t || Date.parse(event.end) <= f) continue;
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
