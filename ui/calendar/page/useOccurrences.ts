import { useMemo } from 'react';
import { isVisibleEvent, type OccurrenceItem } from '../../model/calendarLayout';
import type { Event } from '../../model/types';
import { expandOccurrences } from '../model/recurrence';

// A text as `toISOString` writes it ("2026-03-18T09:30:00.000Z"): such texts sort as the instants they name.
const isUtcText = (s: string) => s.length === 24 && s.charCodeAt(23) === 90 && s.charCodeAt(10) === 84 && s.charCodeAt(19) === 46;

/** Whether a single event lies wholly outside [from, to); stored UTC texts are compared as they are, without a parse each. */
function outside(event: Event, from: Date, to: Date, fromText: string | null, toText: string | null): boolean {
  if (fromText && toText && isUtcText(event.start) && isUtcText(event.end)) return event.start >= toText || event.end <= fromText;
  return Date.parse(event.start) >= to.getTime() || Date.parse(event.end) <= from.getTime();
}

/** The occurrences of the shown events inside a window, sorted by start. */
export function occurrencesIn(events: readonly Event[], accountId: string, from: Date, to: Date): OccurrenceItem[] {
  const found: { item: OccurrenceItem; at: number }[] = [];
  // windows beyond year 9999 are written another way: those compare by parsing
  const fromText = isUtcText(from.toISOString()) ? from.toISOString() : null;
  const toText = isUtcText(to.toISOString()) ? to.toISOString() : null;
  for (const event of events) {
    if (!isVisibleEvent(event, accountId)) continue;
    // a single event outside the window needs no expansion
    if (!event.recurrence && outside(event, from, to, fromText, toText)) continue;
    for (const occurrence of expandOccurrences(event, from, to)) found.push({ item: { event, occurrence }, at: Date.parse(occurrence.start) });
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
