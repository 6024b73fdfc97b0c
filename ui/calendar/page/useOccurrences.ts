import { useMemo } from 'react';
import { visibleEvents, type OccurrenceItem } from '../../model/calendarLayout';
import type { Event } from '../../model/types';
import { expandOccurrences } from '../model/recurrence';

/** The occurrences of the shown events inside a window, sorted by start. */
export function occurrencesIn(events: readonly Event[], accountId: string, from: Date, to: Date): OccurrenceItem[] {
  const items: OccurrenceItem[] = [];
  const f = from.getTime();
  const t = to.getTime();
  for (const event of visibleEvents(events, accountId)) {
    // a single event outside the window needs no expansion
    if (!event.recurrence && (Date.parse(event.start) >= t || Date.parse(event.end) <= f)) continue;
    for (const occurrence of expandOccurrences(event, from, to)) items.push({ event, occurrence });
  }
  return items.sort((a, b) => Date.parse(a.occurrence.start) - Date.parse(b.occurrence.start));
}

export function useOccurrences(events: readonly Event[] | undefined, accountId: string, from: Date, to: Date): OccurrenceItem[] {
  const fromMs = from.getTime();
  const toMs = to.getTime();
  return useMemo(() => occurrencesIn(events ?? [], accountId, new Date(fromMs), new Date(toMs)), [events, accountId, fromMs, toMs]);
}
