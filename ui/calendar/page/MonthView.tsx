import { Maximize2 } from 'lucide-react';
import { useMemo } from 'react';
import { useI18n } from '../../i18n';
import { dayKey, groupByDay, monthGridDays, type OccurrenceItem } from '../../model/calendarLayout';
import { timeText } from '../../model/eventDraft';
import { holidayCountryLabel, holidayName } from '../../model/holidays';
import type { Contact } from '../../model/types';
import type { Settings } from '../../model/settings';
import { DayMenu } from '../../views/menus/DayMenu';
import { IconImage } from '../icons/IconProvider';
import type { DragBind, DragItem } from './drag';
import { EventChip } from './EventChip';
import type { PageActions } from './pageActions';
import type { Decor } from './useDayDecor';
import { WeatherMark } from './WeatherMark';

const ICON_PX = { sm: 24, md: 34, lg: 44 } as const;

export interface MonthViewProps {
  anchor: Date;
  selected: Date;
  weekStart: number;
  items: OccurrenceItem[];
  settings: Settings;
  decor: Decor;
  contacts: Contact[];
  actions: PageActions;
  drag(item: DragItem): DragBind;
}

export function MonthView({ anchor, selected, weekStart, items, settings, decor, contacts, actions, drag }: MonthViewProps) {
  const { t, language } = useI18n();
  const days = useMemo(() => monthGridDays(anchor, weekStart), [anchor, weekStart]);
  const byDay = useMemo(() => groupByDay(items), [items]);
  const weekdayNames = days.slice(0, 7).map((d) => d.toLocaleDateString(language, { weekday: 'short' }));
  const todayKey = dayKey(new Date());
  const selectedKey = dayKey(selected);
  const iconPx = ICON_PX[settings.calendarIconSize] ?? 34;
  const monthDays = days.filter((d) => d.getMonth() === anchor.getMonth());
  return (
    <div className="cal-month" data-calendar-grid="month">
      <div className="cal-month__weekdays">
        {weekdayNames.map((n, i) => (
          <span key={i}>{n}</span>
        ))}
      </div>
      <div className="cal-month__grid" style={{ gridTemplateRows: `repeat(${days.length / 7}, minmax(96px, 1fr))` }}>
        {days.map((day) => {
          const key = dayKey(day);
          const list = byDay.get(key) ?? [];
          const d = decor.of(day);
          const eventIcons = settings.calendarEventIcons ? [...new Set(list.map((i) => i.event.icon).filter((x): x is string => !!x))].slice(0, 3) : [];
          return (
            <DayMenu
              key={key}
              date={day}
              contacts={contacts}
              onNew={(at, contact) => actions.create(at, { contact })}
              onZoom={actions.openDay}
              onAddHoliday={actions.addHoliday}
            >
              <div
                className="cal-cell"
                data-drop={`day-${key}`}
                data-day={key}
                data-outside={day.getMonth() !== anchor.getMonth() || undefined}
                data-today={key === todayKey || undefined}
                data-selected={key === selectedKey || undefined}
                data-holiday={d.holidays.length > 0 || undefined}
                style={d.tint ? { ['--cell-tint' as string]: d.tint } : undefined}
                title={d.holidays.map((h) => holidayName(h, language)).join(' · ') || undefined}
                onClick={() => actions.selectDay(day)}
                onDoubleClick={() => actions.openDay(day)}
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
                      actions.openDay(day);
                    }}
                  >
                    <Maximize2 size={11} />
                  </button>
                </div>
                {settings.calendarHolidayNames && d.holidays[0] && <div className="cal-cell__holiday">{holidayName(d.holidays[0], language)}</div>}
                <div className="cal-cell__chips">
                  {list.slice(0, 3).map((item) => (
                    <EventChip
                      key={item.occurrence.id}
                      item={item}
                      settings={settings}
                      actions={actions}
                      drag={drag({ kind: 'event', event: item.event, occurrence: item.occurrence })}
                    />
                  ))}
                  {list.length > 3 && <span className="cal-cell__more">+{list.length - 3}</span>}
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
            </DayMenu>
          );
        })}
      </div>
      <MonthList monthDays={monthDays} byDay={byDay} decor={decor} settings={settings} actions={actions} />
    </div>
  );
}

function MonthList({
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
  const { t, language } = useI18n();
  const several = decor.shownCountries.length > 1;
  const rows = monthDays
    .map((day) => ({ day, key: dayKey(day), items: byDay.get(dayKey(day)) ?? [], holidays: settings.calendarHolidayNames ? decor.of(day).holidays : [] }))
    .filter((r) => r.items.length > 0 || r.holidays.length > 0);
  return (
    <ol className="cal-month__list" aria-label={t('calendar.events')}>
      {rows.map((r) => (
        <li key={r.key} id={`cal-list-${r.key}`} data-list-day={r.key}>
          <strong>{r.day.toLocaleDateString(language, { weekday: 'long', day: 'numeric', month: 'long' })}</strong>
          {r.holidays.map((h, i) => (
            <span key={i} className="cal-month__holiday">
              {holidayName(h, language)}
              {several && holidayCountryLabel(h, language) ? ` · ${holidayCountryLabel(h, language)}` : ''}
            </span>
          ))}
          <span className="cal-month__n">{new Set(r.items.map((i) => i.occurrence.id)).size}</span>
          <div className="cal-month__items">
            {r.items.map((item) => (
              <button key={item.occurrence.id} type="button" className="cal-month__row" onClick={() => actions.edit(item.event, item.occurrence)}>
                <span className="cal-chip__time">{item.event.allDay ? t('calendar.allDay') : timeText(new Date(item.occurrence.start))}</span>{' '}
                {item.event.title}
              </button>
            ))}
          </div>
        </li>
      ))}
    </ol>
  );
}
