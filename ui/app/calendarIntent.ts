// The calendar is drawn ahead only once the user leans towards it (the pointer or the focus on its
// entry): a start left alone then spends nothing on a screen nobody asked for.
import { useSyncExternalStore } from 'react';

let wanted = false;
const listeners = new Set<() => void>();

/** The user has shown intent to open the calendar; the first call wakes the drawing ahead. */
export function wantCalendar(): void {
  if (wanted) return;
  wanted = true;
  listeners.forEach((listener) => listener());
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** True from the first sign of intent on, for the rest of the run. */
export function useCalendarWanted(): boolean {
  return useSyncExternalStore(subscribe, () => wanted);
}
