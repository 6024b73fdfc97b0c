// Once the user leans towards the calendar (or has opened it this run), while the mail view is idle
// the calendar's page is drawn ahead, hidden: once its data is warm
// (`CalendarAhead`), React renders the page in a hidden Activity at idle priority, so opening the
// calendar reveals elements already made instead of making ~900 of them after the click. Hidden,
// the page's effects (listeners, timers, its store subscriptions) do not run; they start when it
// is shown. Leaving the calendar drops the page, as before, and a new one is drawn ahead.
import { Activity, Suspense, useMemo, useState, type ReactElement } from 'react';
import { useStore } from 'zustand';
import { dayKey } from '../../model/calendarLayout';
import { CalendarAhead } from './calendarAhead';
import type { CalendarStoreApi } from './port';
import type { Idle } from './useLikelyWindows';

export interface CalendarDrawnAheadProps {
  store: CalendarStoreApi;
  /** Fetches and evaluates the calendar's code (the page's own chunk). */
  load?: () => unknown;
  /** True while the calendar is the page on screen. */
  shown: boolean;
  /** The user has shown intent to open the calendar: until then (or until it is first shown) nothing
   *  is drawn ahead, so a start left alone does no work for a page nobody asked for. */
  wanted: boolean;
  /** Makes the page's element; called again when what the page reads from the store changes. */
  page: () => ReactElement;
  idle?: Idle;
  /** The day a page is drawn on (its "today" and selected day); a test can set the clock. */
  today?: () => string;
}

/** A page drawn on `day`; `shown` once it has been on screen, after which leaving drops it. */
interface Drawn {
  key: number;
  day: string;
  shown: boolean;
}

const todayKey = () => dayKey(new Date());

export function CalendarDrawnAhead({ store, load, shown, wanted, page, idle, today = todayKey }: CalendarDrawnAheadProps) {
  const [ready, setReady] = useState(false);
  const [seen, setSeen] = useState(false);
  if (shown && !seen) setSeen(true);
  const [drawn, setDrawn] = useState<Drawn | null>(null);
  const next = (drawn?.key ?? 0) + 1;

  // State follows the props during render (no effect, so no frame shows the stale page).
  if (shown && !drawn?.shown) {
    const day = today();
    // a page drawn hidden on an earlier day would open on yesterday's "today": it is drawn anew
    setDrawn(drawn && drawn.day === day ? { ...drawn, shown: true } : { key: next, day, shown: true });
  } else if (!shown && drawn?.shown) {
    setDrawn(null);
    setReady(false);
  } else if (!shown && !drawn && ready) {
    setDrawn({ key: next, day: today(), shown: false });
  }

  // A hidden page's store subscriptions are off: a new element for each change of what it reads
  // lets React bring it up to date in the background, so showing it re-renders nothing.
  const mailbox = useStore(store, (s) => s.mailbox);
  const accountId = useStore(store, (s) => s.accountId);
  const mode = useStore(store, (s) => s.calendarMode);
  const anchor = useStore(store, (s) => s.calendarAnchor);
  const focus = useStore(store, (s) => s.calendarFocus);
  const rail = useStore(store, (s) => s.calendarRail);
  const element = useMemo(page, [page, mailbox, accountId, mode, anchor, focus, rail]);

  return (
    <>
      <CalendarAhead store={store} load={load} active={!shown && (wanted || seen)} idle={idle} onReady={() => setReady(true)} />
      {drawn && (
        <Activity key={drawn.key} mode={shown ? 'visible' : 'hidden'}>
          <Suspense fallback={null}>{element}</Suspense>
        </Activity>
      )}
    </>
  );
}
