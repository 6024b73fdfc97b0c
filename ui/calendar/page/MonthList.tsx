// Under the month grid: the days of the month with occurrences or holidays. The rows a screen can
// hold at the list's head come with the grid's first frame; the others are built when their day
// comes near the visible part of the page, so a busy month costs little more than its headings.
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
const NO_DAYS: ReadonlySet<string> = new Set();
const ALL_NEAR = 'all';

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
  // the list starts under the grid, so no more rows than a screen holds can be in sight at once
  let firstScreen = Math.ceil(window.innerHeight / ROW_PX);
  const built = rows.map((r) => {
    const n = Math.min(r.items.length, firstScreen);
    firstScreen -= n;
    return n;
  });
  const listRef = useRef<HTMLOListElement>(null);
  const near = useNearDays(listRef, rows.map((r) => r.key).join(' '));
  return (
    <ol ref={listRef} className="cal-month__list" aria-label={t('calendar.events')}>
      {rows.map((r, i) => (
        <ListDay
          key={r.key}
          day={r.day}
          dayId={r.key}
          items={r.items}
          holidays={r.holidays.length ? r.holidays : NO_HOLIDAYS}
          several={several}
          near={near === ALL_NEAR || near.has(r.key)}
          built={built[i]}
          actions={actions}
        />
      ))}
    </ol>
  );
}

/**
 * The list's days that have come within a screen of the visible part (all of them without an
 * observer). One observer watches the whole list: one per day cost each of a busy month's days an
 * effect and an observer in the commit that shows the month.
 */
function useNearDays(listRef: React.RefObject<HTMLOListElement | null>, days: string): ReadonlySet<string> | typeof ALL_NEAR {
  const [near, setNear] = useState<ReadonlySet<string>>(NO_DAYS);
  useEffect(() => {
    const list = listRef.current;
    if (!list || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (entries) => {
        const seen = entries.filter((e) => e.isIntersecting).map((e) => e.target as HTMLElement);
        if (seen.length === 0) return;
        for (const li of seen) observer.unobserve(li);
        setNear((old) => new Set([...old, ...seen.map((li) => li.dataset.listDay!)]));
      },
      { rootMargin: '100% 0px' },
    );
    for (const li of list.children) observer.observe(li);
    return () => observer.disconnect();
  }, [listRef, days]);
  return typeof IntersectionObserver === 'undefined' ? ALL_NEAR : near;
}

const ListDay = memo(function ListDay({
  day,
  dayId,
  items,
  holidays,
  several,
  near,
  built,
  actions,
}: {
  day: Date;
  dayId: string;
  items: OccurrenceItem[];
  holidays: Holiday[];
  several: boolean;
  /** Its rows are built once it has come near the visible part. */
  near: boolean;
  /** How many of its first rows are built before that, as they may be in sight. */
  built: number;
  actions: PageActions;
}) {
  const { t, language } = useI18n();
  const row = (item: OccurrenceItem) => (
    <button key={item.occurrence.id} type="button" className="cal-month__row" onClick={() => actions.edit(item.event, item.occurrence)}>
      <span className="cal-chip__time">{item.event.allDay ? t('calendar.allDay') : timeText(new Date(item.occurrence.start))}</span> {item.event.title}
    </button>
  );
  return (
    <li id={`cal-list-${dayId}`} data-list-day={dayId}>
      <strong>{dateName(day, language, 'longDay')}</strong>
      {holidays.map((h, i) => (
        <span key={i} className="cal-month__holiday">
          {holidayName(h, language)}
          {several && holidayCountryLabel(h, language) ? ` · ${holidayCountryLabel(h, language)}` : ''}
        </span>
      ))}
      <span className="cal-month__n">{new Set(items.map((i) => i.occurrence.id)).size}</span>
      {near || built === items.length ? (
        <div className="cal-month__items">{items.map(row)}</div>
      ) : built === 0 ? (
        <div className="cal-month__items" style={{ height: items.length * ROW_PX }} aria-hidden="true" />
      ) : (
        <div className="cal-month__items">
          {items.slice(0, built).map(row)}
          <div style={{ height: (items.length - built) * ROW_PX }} aria-hidden="true" />
        </div>
      )}
    </li>
  );
});
