// The year's turn asks, wherever the user is, what to do with last year's own holidays. Its code
// is fetched only when the question is due; once drawn it stays, so "later" holds until a reload.
import { lazy, Suspense, useEffect, useState } from 'react';
import { useStore } from 'zustand';
import { CalendarStoreContext, type CalendarStoreApi } from '../calendar/page/port';
import { needsRollover } from '../model/holidays';

const HolidayRollover = lazy(() => import('../calendar/page/HolidayRollover').then((m) => ({ default: m.HolidayRollover })));

export function YearTurn({ store, year = new Date().getFullYear() }: { store: CalendarStoreApi; year?: number }) {
  const due = useStore(store, (s) => {
    const settings = s.mailbox?.settings;
    return !!settings && needsRollover(settings.calendarManualHolidays ?? [], settings.calendarManualYear, year);
  });
  const [asked, setAsked] = useState(due);
  useEffect(() => {
    if (due) setAsked(true);
  }, [due]);
  if (!asked) return null;
  return (
    <CalendarStoreContext.Provider value={store}>
      <Suspense fallback={null}>
        <HolidayRollover year={year} />
      </Suspense>
    </CalendarStoreContext.Provider>
  );
}
