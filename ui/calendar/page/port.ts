// The calendar page's seam onto the window's store: what it reads and the actions it calls.
// The app root provides the real store; the bench and the tests provide their own.
import { createContext, useContext } from 'react';
import { useStore, type StoreApi } from 'zustand';
import type { Event, Mailbox } from '../../model/types';
import type { Settings } from '../../model/settings';

export interface CalendarState {
  mailbox: Mailbox | null;
  ready: boolean;
  accountId: string;
  calendarMode: string;
  calendarAnchor: string;
  calendarRail: string;
  calendarFocus: { eventId: string; occurrenceStart?: string; nonce: number } | null;

  setCalendarMode(mode: string): void;
  setCalendarAnchor(anchor: string): void;
  setCalendarRail(tab: string): void;
  clearCalendarFocus(): void;
  upsertEvent(event: Event): void;
  deleteEvent(id: string): void;
  inviteEvent(id: string): Promise<void>;
  respondToEvent(id: string, answer: 'accepted' | 'tentative' | 'declined'): Promise<void>;
  snooze(ids: string[], until: Date | string): void;
  setSettings(patch: Partial<Settings>): void;
  setPage(page: 'mail'): void;
  open(id: string | null): void;
}

export type CalendarStoreApi = Pick<StoreApi<CalendarState>, 'getState' | 'subscribe' | 'getInitialState'>;

export const CalendarStoreContext = createContext<CalendarStoreApi | null>(null);

export function useCalendarApi(): CalendarStoreApi {
  const api = useContext(CalendarStoreContext);
  if (!api) throw new Error('CalendarPage needs CalendarStoreContext');
  return api;
}

export function useCalendar<T>(selector: (s: CalendarState) => T): T {
  return useStore(useCalendarApi(), selector);
}
