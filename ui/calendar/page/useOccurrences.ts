import { useMemo } from 'react';
import { isVisibleEvent, type OccurrenceItem } from '../../model/calendarLayout';
import type { Event } from '../../model/types';
import { unfoldInto, type OccurrenceSink } from '../model/recurrence';
import { setOccurrenceTimes } from './occurrenceTimes';

// A text as `toISOString` writes it ("2026-03-18T09:30:00.000Z"): such texts sort as the instants they name.
const isUtcText = (s: string) => s.length === 24 && s.charCodeAt(23) === 90 && s.charCodeAt(10) === 84 && s.charCodeAt(19) === 46;

/** Whether a single event lies wholly outside [from, to); stored UTC texts are compared as they are, without a parse each. */
function outside(event: Event, from: Date, to: Date, fromText: string | null, toText: string | null): boolean {
  if (fromText && toText && isUtcText(event.start) && isUtcText(event.end)) return event.start >= toText || event.end <= fromText;
  return Date.parse(event.start) >= to.getTime() || Date.parse(event.end) <= from.getTime();
}

/**
 * The order of `starts` by value, equal ones in list order; null when already in order. Each key
 * packs a start (from the least) with its index, so one native numeric sort does it, with no
 * comparator called per pair.
 */
function startOrder(starts: readonly number[]): ArrayLike<number> | null {
  const n = starts.length;
  let least = Infinity;
  let most = -Infinity;
  let ordered = true;
  for (let i = 0; i < n; i++) {
    const s = starts[i];
    if (s < least) least = s;
    if (s > most) most = s;
    if (i > 0 && s < starts[i - 1]) ordered = false;
  }
  if (ordered) return null;
  if ((most - least + 1) * n > Number.MAX_SAFE_INTEGER) return Array.from({ length: n }, (_, i) => i).sort((a, b) => starts[a] - starts[b]);
  const keys = new Float64Array(n);
  for (let i = 0; i < n; i++) keys[i] = (starts[i] - least) * n + i;
  keys.sort();
  const order = new Uint32Array(n);
  for (let i = 0; i < n; i++) order[i] = keys[i] % n;
  return order;
}

/** The occurrences of the shown events inside a window, sorted by start. */
export function occurrencesIn(events: readonly Event[], accountId: string, from: Date, to: Date): OccurrenceItem[] {
  const sink: OccurrenceSink = { occurrences: [], starts: [], ends: [] };
  const owners: Event[] = [];
  const lo = from.getTime();
  const hi = to.getTime();
  // windows beyond year 9999 are written another way: those compare by parsing
  const fromText = isUtcText(from.toISOString()) ? from.toISOString() : null;
  const toText = isUtcText(to.toISOString()) ? to.toISOString() : null;
  for (const event of events) {
    if (!isVisibleEvent(event, accountId)) continue;
    // a single event outside the window needs no expansion
    if (!event.recurrence && outside(event, from, to, fromText, toText)) continue;
    for (let n = unfoldInto(sink, event, lo, hi); n > 0; n--) owners.push(event);
  }
  const { occurrences, starts, ends } = sink;
  const order = startOrder(starts);
  const n = occurrences.length;
  const items: OccurrenceItem[] = new Array(n);
  const times = { starts: new Float64Array(n), ends: new Float64Array(n) };
  for (let i = 0; i < n; i++) {
    const k = order ? order[i] : i;
    items[i] = { event: owners[k], occurrence: occurrences[k] };
    times.starts[i] = starts[k];
    times.ends[i] = ends[k];
  }
  setOccurrenceTimes(items, times);
  return items;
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
