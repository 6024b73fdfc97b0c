// Small event builders for the calendar's tests; local times, so every zone reads them alike.
import type { Event, Recurrence } from '../../model/types';

/** The ISO instant of a local wall-clock time (month 1–12). */
export const local = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).toISOString();

export function event(over: Partial<Event> = {}): Event {
  return {
    id: 'ev-1',
    accountId: 'acc-1',
    title: 'Reunión',
    start: local(2026, 1, 7, 10),
    end: local(2026, 1, 7, 11),
    allDay: false,
    attendees: [],
    tint: 'var(--calendar)',
    status: 'accepted',
    ...over,
  };
}

export const series = (recurrence: Partial<Recurrence> & Pick<Recurrence, 'freq'>, over: Partial<Event> = {}) =>
  event({ recurrence: { interval: 1, ...recurrence }, ...over });
