// A calendar store with the state the page reads, for benchmarks and tests outside the app:
// the mode, anchor and rail act, an event edit is applied, everything else does nothing.
import { createStore } from 'zustand/vanilla';
import type { CalendarMode } from '../../model/calendarLayout';
import type { Mailbox } from '../../model/types';
import type { CalendarState } from '../page/port';

const nothing = () => {};

export function calendarStore(mailbox: Mailbox, mode: CalendarMode, anchor: Date) {
  return createStore<CalendarState>()((set) => ({
    mailbox,
    ready: true,
    accountId: '',
    calendarMode: mode,
    calendarAnchor: anchor.toISOString(),
    calendarRail: 'contacts',
    calendarFocus: null,
    setCalendarMode: (calendarMode) => set({ calendarMode }),
    setCalendarAnchor: (calendarAnchor) => set({ calendarAnchor }),
    setCalendarRail: (calendarRail) => set({ calendarRail }),
    clearCalendarFocus: () => set({ calendarFocus: null }),
    upsertEvent: (e) => set((s) => ({ mailbox: s.mailbox && { ...s.mailbox, events: s.mailbox.events.map((x) => (x.id === e.id ? e : x)) } })),
    deleteEvent: nothing,
    inviteEvent: async () => {},
    respondToEvent: async () => {},
    snooze: nothing,
    setSettings: nothing,
    setPage: nothing,
    open: nothing,
  }));
}
