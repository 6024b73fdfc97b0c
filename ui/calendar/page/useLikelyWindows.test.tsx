// @vitest-environment jsdom
import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { dayKey, viewWindow, type CalendarMode } from '../../model/calendarLayout';
import { event, local } from '../model/testEvents';
import { likelyWindows, useLikelyWindows } from './useLikelyWindows';
import { occurrencesIn, occurrencesMemo, unfoldedWindow } from './useOccurrences';

const anchor = new Date(2026, 2, 18);
const today = new Date(2026, 2, 18);
const testEvents = () => [
  event({ id: 'weekly', start: local(2026, 1, 5, 9), end: local(2026, 1, 5, 10), recurrence: { freq: 'weekly', interval: 1, byWeekday: [1, 3] } }),
  event({ id: 'once', start: local(2026, 3, 19, 12), end: local(2026, 3, 19, 13) }),
];
const span = (w: { from: Date; to: Date }) => `${dayKey(w.from)}..${dayKey(w.to)}`;

describe('the windows unfolded ahead', () => {
  it.each<[CalendarMode, string[]]>([
    ['month', ['2026-03-16..2026-03-23', '2026-03-30..2026-05-04', '2026-01-26..2026-03-02']],
    ['week', ['2026-02-23..2026-04-06', '2026-03-23..2026-03-30', '2026-03-09..2026-03-16']],
    ['day', ['2026-02-23..2026-04-06', '2026-03-16..2026-03-23', '2026-03-19..2026-03-20', '2026-03-17..2026-03-18']],
    ['year', ['2026-02-23..2026-04-06', '2026-03-16..2026-03-23']],
  ])('%s: the other grid around the anchor, then the next and previous window', (mode, spans) => {
    expect(likelyWindows(mode, anchor, anchor, 1, today).map(span)).toEqual(spans);
  });

  it('unfolds them one idle period at a time into the cache the views read, and stops when unmounted', () => {
    const events = testEvents();
    const queue: (() => void)[] = [];
    const idle = (work: () => void) => {
      queue.push(work);
      return () => void queue.splice(queue.indexOf(work), 1);
    };
    const { unmount } = renderHook(() => useLikelyWindows(events, '', 'month', anchor, anchor, 1, idle));
    const [week, next] = likelyWindows('month', anchor, anchor, 1, today);
    expect(unfoldedWindow(events, '', week.from, week.to)).toBeUndefined();
    queue.shift()!();
    const ready = unfoldedWindow(events, '', week.from, week.to);
    expect(ready).toEqual(occurrencesIn(events, '', week.from, week.to));
    expect(occurrencesMemo(events, '', week.from, week.to)).toBe(ready);
    expect(unfoldedWindow(events, '', next.from, next.to)).toBeUndefined();
    expect(queue).toHaveLength(1);
    unmount();
    expect(queue).toHaveLength(0);
  });
});

describe('the occurrence cache', () => {
  it('keeps the windows used last: one read again outlives newer ones', () => {
    const events = testEvents();
    const month = viewWindow('month', anchor, anchor, 1, today);
    const kept = occurrencesMemo(events, '', month.from, month.to);
    for (let i = 1; i <= 7; i++) {
      const d = new Date(2026, 5, i);
      occurrencesMemo(events, '', d, new Date(2026, 5, i + 1));
      // reading the month again keeps it the most recent
      expect(occurrencesMemo(events, '', month.from, month.to)).toBe(kept);
    }
    occurrencesMemo(events, '', new Date(2026, 6, 1), new Date(2026, 6, 2));
    expect(unfoldedWindow(events, '', month.from, month.to)).toBe(kept);
    expect(unfoldedWindow(events, '', new Date(2026, 5, 1), new Date(2026, 5, 2))).toBeUndefined();
  });
});
