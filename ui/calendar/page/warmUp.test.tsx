// @vitest-environment jsdom
import { renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { startOfDay, viewWindow, type CalendarMode } from '../../model/calendarLayout';
import { emptyMailbox } from '../../model/mailbox';
import type { Event, Mailbox } from '../../model/types';
import { event, local, series } from '../model/testEvents';
import type { CalendarState } from './port';
import { useCalendarWarmUp } from './useCalendarWarmUp';
import { occurrencesIn, unfoldedWindow } from './useOccurrences';
import { warmCalendar } from './warmUp';

const anchor = new Date(2026, 2, 18, 10);
const today = new Date(2026, 2, 20, 9);

const someEvents = (): Event[] => [
  event({ id: 'dentista', start: local(2026, 3, 18, 10), end: local(2026, 3, 18, 11) }),
  series({ freq: 'weekly', byWeekday: [1, 3] }, { id: 'clase', start: local(2026, 1, 5, 18), end: local(2026, 1, 5, 19) }),
];

const windowOf = (mode: CalendarMode) => viewWindow(mode, anchor, startOfDay(today), 1, startOfDay(today));
const mailboxWith = (events: Event[]): Mailbox => ({ ...emptyMailbox(), events });

describe('the calendar worked out ahead', () => {
  it.each([
    { stored: 'month', mode: 'month' as const },
    { stored: 'week', mode: 'week' as const },
    { stored: 'day', mode: 'day' as const },
    { stored: 'agenda', mode: 'agenda' as const },
    { stored: 'nonsense', mode: 'month' as const },
  ])('the stored mode $stored unfolds the window the page opens on ($mode), and no other', ({ stored, mode }) => {
    const events = someEvents();
    const state = { mailbox: mailboxWith(events), accountId: '', calendarMode: stored, calendarAnchor: anchor.toISOString() };
    const w = windowOf(mode);
    expect(unfoldedWindow(events, '', w.from, w.to)).toBeUndefined();
    warmCalendar(state, today);
    expect(unfoldedWindow(events, '', w.from, w.to)).toEqual(occurrencesIn(events, '', w.from, w.to));
    const others = (['month', 'week', 'day'] as const).filter((m) => m !== mode).map(windowOf);
    for (const o of others) if (o.from.getTime() !== w.from.getTime()) expect(unfoldedWindow(events, '', o.from, o.to)).toBeUndefined();
  });

  it('while the calendar is hidden, once idle and again after the events change; not while it is shown', async () => {
    const first = someEvents();
    const store = createStore<CalendarState>()(
      () => ({ mailbox: mailboxWith(first), accountId: '', calendarMode: 'month', calendarAnchor: anchor.toISOString() }) as CalendarState,
    );
    const month = viewWindow('month', anchor, anchor, 1, anchor);
    const { rerender } = renderHook(({ shown }) => useCalendarWarmUp(store, shown), { initialProps: { shown: true } });
    await new Promise((r) => setTimeout(r, 400));
    expect(unfoldedWindow(first, '', month.from, month.to)).toBeUndefined();
    rerender({ shown: false });
    await waitFor(() => expect(unfoldedWindow(first, '', month.from, month.to)).toBeDefined(), { timeout: 5000 });
    const second = [...someEvents(), event({ id: 'feria', start: local(2026, 3, 22, 12), end: local(2026, 3, 22, 13) })];
    store.setState({ mailbox: mailboxWith(second) });
    await waitFor(() => expect(unfoldedWindow(second, '', month.from, month.to)?.map((i) => i.event.id)).toContain('feria'), { timeout: 5000 });
  });
});
