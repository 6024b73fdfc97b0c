// Under the month grid: the days of the month with occurrences or holidays. A day's rows are
// built when the day comes near the visible part of the page, so a busy month costs only its headings.
import { memo, useEffect, useRef, useState } from 'react';
import { useI18n } from '../../i18n';
import { dayKey, type OccurrenceItem } from '../../model/calendarLayout';
import { timeText } from '../../model/eventDraft';
import { holidayCountryLabel, holidayName, type Holiday } from '../../model/holidays';
import type { Settings } from '../../model/settings';
import type { PageActions } from './pageActions';
import type { Decor } from './useDayDecor';
import { dateName } from './dateNames';

const ROW_PX = 20;
const NO_ITEMS: OccurrenceItem[] = [];
const NO_HOLIDAYS: Holiday[] = [];

export function MonthList({
  monthDays,
  byDay,
  decor,
  settings,
  actions,
}: {
  monthDays: Date[];
  byDay: Map<string, OccurrenceItem[]>;
  decor: Decor;
  settings: Settings;
  actions: PageActions;
}) {
  const { t } = useI18n();
  const several = decor.shownCountries.length > 1;
  const rows = monthDays
    .map((day) => ({
      day,
      key: dayKey(day),
      items: byDay.get(dayKey(day)) ?? NO_ITEMS,
      holidays: (settings.calendarHolidayNames && decor.of(day).holidays) || NO_HOLIDAYS,
    }))
    .filter((r) => r.items.length > 0 || r.holidays.length > 0);
  return (
    <ol className="cal-month__list" aria-label={t('calendar.events')}>
      {rows.map((r) => (
        <ListDay
          key={r.key}
          day={r.day}
          dayId={r.key}
          items={r.items}
          holidays={r.holidays.length ? r.holidays : NO_HOLIDAYS}
          several={several}
          actions={actions}
        />
      ))}
    </ol>
  );
}

/** True once the element has come within a screen of the visible part (at once without an observer). */
function useNearView(ref: React.RefObject<Element | null>): boolean {
  const [near, setNear] = useState(() => typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    if (near || !ref.current) return;
    const observer = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && setNear(true), { rootMargin: '100% 0px' });
    observer.observe(ref.current);
    return () => observer.disconnect();
  }, [near, ref]);
  return near;
}

const ListDay = memo(function ListDay({
  day,
  dayId,
  items,
  holidays,
  several,
  actions,
}: {
  day: Date;
  dayId: string;
  items: OccurrenceItem[];
  holidays: Holiday[];
  several: boolean;
  actions: PageActions;
}) {
  const { t, language } = useI18n();
  const ref = useRef<HTMLLIElement>(null);
  const near = useNearView(ref);
  return (
    <li ref={ref} id={`cal-list-${dayId}`} data-list-day={dayId}>
      <strong>{dateName(day, language, 'longDay')}</strong>
      {holidays.map((h, i) => (
        <span key={i} className="cal-month__holiday">
          {holidayName(h, language)}
          {several && holidayCountryLabel(h, language) ? ` · ${holidayCountryLabel(h, language)}` : ''}
        </span>
      ))}
      <span className="cal-month__n">{new Set(items.map((i) => i.occurrence.id)).size}</span>
      {near ? (
        <div className="cal-month__items">
          {items.map((item) => (
            <button key={item.occurrence.id} type="button" className="cal-month__row" onClick={() => actions.edit(item.event, item.occurrence)}>
              <span className="cal-chip__time">{item.event.allDay ? t('calendar.allDay') : timeText(new Date(item.occurrence.start))}</span> {item.event.title}
            </button>
          ))}
        </div>
      ) : (
        <div className="cal-month__items" style={{ height: items.length * ROW_PX }} aria-hidden="true" />
      )}
    </li>
  );
});
