import { memo, useMemo, type PointerEvent } from 'react';
import { useI18n } from '../../i18n';
import { dayKey, monthGridDays, type OccurrenceItem } from '../../model/calendarLayout';
import type { Settings } from '../../model/settings';
import type { Contact } from '../../model/types';
import { IconImage } from '../icons/IconProvider';
import { calendarMark } from './CalendarMark';
import { CalendarMenus } from './CalendarMenus';
import { useDayOpening } from './dayOpening';
import type { DragItem } from './drag';
import { EventChip } from './EventChip';
import { MonthList } from './MonthList';
import type { PageActions } from './pageActions';
import type { Decor } from './useDayDecor';
import { WeatherMark } from './WeatherMark';
import { holidayName } from '../../model/holidays';
import { dateName } from './dateNames';
import { dayGroups } from './dayGroups';

const ICON_PX = { sm: 24, md: 34, lg: 44 } as const;
const NO_ITEMS: OccurrenceItem[] = [];

export interface MonthViewProps {
  anchor: Date;
  selected: Date;
  weekStart: number;
  items: OccurrenceItem[];
  settings: Settings;
  decor: Decor;
  contacts: Contact[];
  actions: PageActions;
  /** Starts a drag of an occurrence pressed on `source`. */
  startDrag(item: DragItem, source: HTMLElement, x: number, y: number): void;
}

export function MonthView({ anchor, selected, weekStart, items, settings, decor, contacts, actions, startDrag }: MonthViewProps) {
  const { language } = useI18n();
  const days = useMemo(() => monthGridDays(anchor, weekStart), [anchor, weekStart]);
  const byDay = useMemo(() => dayGroups(items), [items]);
  const weekdayNames = useMemo(() => days.slice(0, 7).map((d) => dateName(d, language, 'weekday')), [days, language]);
  const todayKey = dayKey(new Date());
  const selectedKey = dayKey(selected);
  const monthDays = useMemo(() => days.filter((d) => d.getMonth() === anchor.getMonth()), [days, anchor]);
  const opening = useDayOpening(actions.openDay);

  // One press handler for the grid: a chip that may move starts a drag.
  const onPointerDown = (e: PointerEvent<HTMLElement>) => {
    if (e.button !== 0) return;
    const chip = (e.target as Element).closest<HTMLElement>('[data-drag-occurrence]');
    const id = chip?.dataset.dragOccurrence;
    const item = id ? byDay.get(chip!.closest<HTMLElement>('[data-day]')?.dataset.day ?? '')?.find((i) => i.occurrence.id === id) : undefined;
    if (chip && item) startDrag({ kind: 'event', event: item.event, occurrence: item.occurrence }, chip, e.clientX, e.clientY);
  };

  return (
    <div className="cal-month" data-calendar-grid="month">
      <div className="cal-month__weekdays">
        {weekdayNames.map((n, i) => (
          <span key={i}>{n}</span>
        ))}
      </div>
      <CalendarMenus contacts={contacts} actions={actions}>
        <div className="cal-month__grid" style={{ gridTemplateRows: `repeat(${days.length / 7}, minmax(96px, 1fr))` }} onPointerDown={onPointerDown}>
          {days.map((day) => {
            const key = dayKey(day);
            return (
              <MonthCell
                key={key}
                day={day}
                dayId={key}
                list={byDay.get(key) ?? NO_ITEMS}
                outside={day.getMonth() !== anchor.getMonth()}
                today={key === todayKey}
                selected={key === selectedKey}
                opening={opening.key === key}
                settings={settings}
                decor={decor}
                actions={actions}
                onOpen={opening.open}
              />
            );
          })}
        </div>
      </CalendarMenus>
      <MonthList monthDays={monthDays} byDay={byDay} decor={decor} settings={settings} actions={actions} />
    </div>
  );
}

interface MonthCellProps {
  day: Date;
  dayId: string;
  list: OccurrenceItem[];
  outside: boolean;
  today: boolean;
  selected: boolean;
  opening: boolean;
  settings: Settings;
  decor: Decor;
  actions: PageActions;
  onOpen(day: Date): void;
}

// A cell draws again only when its own occurrences, flags, settings or decorations change.
const MonthCell = memo(function MonthCell({ day, dayId: key, list, outside, today, selected, opening, settings, decor, actions, onOpen }: MonthCellProps) {
  const { t, language } = useI18n();
  const d = decor.of(day);
  const iconPx = ICON_PX[settings.calendarIconSize] ?? 34;
  const eventIcons = settings.calendarEventIcons ? [...new Set(list.map((i) => i.event.icon).filter((x): x is string => !!x))].slice(0, 3) : [];
  return (
    <div
      className="cal-cell"
      data-drop={`day-${key}`}
      data-day={key}
      data-outside={outside || undefined}
      data-today={today || undefined}
      data-selected={selected || undefined}
      data-opening={opening || undefined}
      data-holiday={d.holidays.length > 0 || undefined}
      style={d.tint ? { ['--cell-tint' as string]: d.tint } : undefined}
      title={d.holidays.map((h) => holidayName(h, language)).join(' · ') || undefined}
      onClick={() => actions.selectDay(day)}
      onDoubleClick={() => onOpen(day)}
    >
      <div className="cal-cell__head">
        <span className="cal-cell__date">{day.getDate()}</span>
        {d.dot && <span className="cal-cell__dot" style={{ background: d.dot }} aria-hidden="true" />}
        {list.length > 0 && <span className="cal-cell__count">{list.length}</span>}
        <WeatherMark day={d.weather} settings={settings} onOpen={(el) => actions.openWeather(key, el)} />
        <button
          type="button"
          className="cal-cell__zoom"
          aria-label={t('calendar.zoomDay')}
          onClick={(e) => {
            e.stopPropagation();
            onOpen(day);
          }}
        >
          {calendarMark('zoom')}
        </button>
      </div>
      {settings.calendarHolidayNames && d.holidays[0] && <div className="cal-cell__holiday">{holidayName(d.holidays[0], language)}</div>}
      <div className="cal-cell__chips">
        {list.slice(0, 3).map((item) => (
          <EventChip key={item.occurrence.id} item={item} settings={settings} actions={actions} draggable />
        ))}
        {list.length > 3 && <span className="cal-cell__more">{`+${list.length - 3}`}</span>}
      </div>
      {(eventIcons.length > 0 || d.icons.length > 0) && (
        <div className="cal-cell__icons">
          {eventIcons.map((id) => (
            <IconImage key={id} id={id} size={iconPx} />
          ))}
          {d.icons.map((id) => (
            <IconImage key={`h-${id}`} id={id} size={iconPx} />
          ))}
        </div>
      )}
    </div>
  );
});
