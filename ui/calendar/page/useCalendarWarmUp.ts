// While the calendar is not shown: once the window is idle, its code is fetched and its first
// view worked out ahead, and again after each change of the events, so opening it costs only drawing.
import { useEffect } from 'react';
import type { CalendarStoreApi } from './port';
import { whenIdle } from './whenIdle';

export function useCalendarWarmUp(api: CalendarStoreApi, shown: boolean) {
  useEffect(() => {
    if (shown) return;
    let live = true;
    let cancel = () => {};
    const schedule = () => {
      cancel();
      cancel = whenIdle(() => {
        void import('./CalendarPage');
        // the unfolding waits for an idle moment of its own, not for the fetch's
        void import('./warmUp').then((m) => {
          if (live) cancel = whenIdle(() => m.warmCalendar(api.getState()));
        });
      });
    };
    schedule();
    const stop = api.subscribe((s, before) => {
      if (
        s.mailbox?.events !== before.mailbox?.events ||
        s.accountId !== before.accountId ||
        s.calendarAnchor !== before.calendarAnchor ||
        s.calendarMode !== before.calendarMode
      )
        schedule();
    });
    return () => {
      live = false;
      cancel();
      stop();
    };
  }, [api, shown]);
}
