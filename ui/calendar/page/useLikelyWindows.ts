// While the page is idle, the windows a user is likely to open next are unfolded into the
// occurrence cache: the month and week around the anchor, and the previous and next window of
// the shown view. A view switch or a step then finds its occurrences ready.
import { useEffect } from 'react';
import { stepCalendar, viewWindow, type CalendarMode } from '../../model/calendarLayout';
import type { Event } from '../../model/types';
import { unlessHeld } from './pointerHold';
import { occurrencesMemo } from './useOccurrences';

export type Idle = (work: () => void) => () => void;

const whenIdle: Idle = unlessHeld((work) => {
  if (typeof requestIdleCallback === 'function') {
    const id = requestIdleCallback(work, { timeout: 2000 });
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(work, 100);
  return () => clearTimeout(id);
});

export function likelyWindows(mode: CalendarMode, anchor: Date, selected: Date, weekStart: number, today: Date): { from: Date; to: Date }[] {
  const around = (['month', 'week'] as const).filter((m) => m !== mode).map((m) => viewWindow(m, anchor, selected, weekStart, today));
  const steps = mode === 'agenda' || mode === 'year' ? [] : ([1, -1] as const).map((dir) => stepCalendar(mode, anchor, selected, dir));
  return [...around, ...steps.map((s) => viewWindow(mode, s.anchor, s.selected, weekStart, today))];
}

export function useLikelyWindows(
  events: readonly Event[] | undefined,
  accountId: string,
  mode: CalendarMode,
  anchor: Date,
  selected: Date,
  weekStart: number,
  idle: Idle = whenIdle,
) {
  const anchorMs = anchor.getTime();
  const selectedMs = selected.getTime();
  useEffect(() => {
    if (!events) return;
    let pending: { from: Date; to: Date }[] | undefined;
    let cancel = () => {};
    // one window per idle period, so no single task runs long; which windows is worked out then
    // too, not in the commit that shows the view
    const next = () => {
      if (!pending) {
        const today = new Date();
        today.setHours(0, 0, 0, 0);
        pending = likelyWindows(mode, new Date(anchorMs), new Date(selectedMs), weekStart, today);
      }
      const w = pending.shift();
      if (!w) return;
      occurrencesMemo(events, accountId, w.from, w.to);
      cancel = idle(next);
    };
    cancel = idle(next);
    return () => cancel();
  }, [events, accountId, mode, anchorMs, selectedMs, weekStart, idle]);
}
