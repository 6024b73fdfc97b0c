// The hour grid of the week and day views: half-hour slots that know their time, blocks laid out
// in overlap columns; pressing on a slot and dragging down makes an event of that span.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useI18n } from '../../i18n';
import { blockGeometry, dayKey, dayScrollHour, HOUR_HEIGHT, itemsTouchingDay, layoutColumns, type OccurrenceItem } from '../../model/calendarLayout';
import { durationLabel, minutesBetween } from '../../model/eventDraft';
import { holidayName } from '../../model/holidays';
import type { Settings } from '../../model/settings';
import type { Contact } from '../../model/types';
import { DayMenu } from '../../views/menus/DayMenu';
import { IconImage } from '../icons/IconProvider';
import { importanceColor } from '../model/importance';
import { EventChip } from './EventChip';
import { EventMenu } from '../../views/menus/EventMenu';
import type { PageActions } from './pageActions';
import type { Decor } from './useDayDecor';
import { WeatherMark } from './WeatherMark';

const pad = (n: number) => String(n).padStart(2, '0');
const SLOTS = Array.from({ length: 48 }, (_, i) => `${pad(Math.floor(i / 2))}:${i % 2 ? '30' : '00'}`);
const hhmm = (d: Date) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;

export interface HourGridProps {
  days: Date[];
  /** "week": slot ids carry the date; "day": only the time. */
  kind: 'week' | 'day';
  items: OccurrenceItem[];
  settings: Settings;
  decor: Decor;
  contacts: Contact[];
  actions: PageActions;
}

function slotTime(day: Date, slot: string) {
  const [h, m] = slot.split(':').map(Number);
  return new Date(day.getFullYear(), day.getMonth(), day.getDate(), h, m);
}

export function HourGrid({ days, kind, items, settings, decor, contacts, actions }: HourGridProps) {
  const { t, language } = useI18n();
  const scroller = useRef<HTMLDivElement>(null);
  const [now, setNow] = useState(() => new Date());
  const [sweep, setSweep] = useState<{ day: string; from: number; to: number } | null>(null);
  const todayKey = dayKey(now);
  const firstKey = dayKey(days[0]);

  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), 60_000);
    return () => clearInterval(timer);
  }, []);
  useEffect(() => {
    const hour = kind === 'day' ? dayScrollHour(items, days[0]) : 7;
    scroller.current?.scrollTo({ top: hour * HOUR_HEIGHT });
    // scroll only when another day opens, not on every change of its events
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [firstKey, kind]);

  const columns = useMemo(
    () =>
      days.map((day) => {
        const touching = itemsTouchingDay(items, day);
        return {
          day,
          key: dayKey(day),
          longDay: day.toLocaleDateString(language, { weekday: 'long', day: 'numeric', month: 'long' }),
          timed: touching,
          places: layoutColumns(touching),
          allDay: items.filter((i) => i.event.allDay && dayKey(new Date(i.occurrence.start)) <= dayKey(day) && Date.parse(i.occurrence.end) > day.getTime()),
        };
      }),
    [days, items, language],
  );

  const slotId = (key: string, slot: string) => (kind === 'week' ? `slot-${key}-${slot}` : `slot-${slot}`);
  // The slot released on ends the sweep: its pointerenter may not have been drawn yet.
  const endSweep = (day: Date, key: string, released: number) => {
    if (!sweep || sweep.day !== key) return;
    const from = Math.min(sweep.from, released);
    const to = Math.max(sweep.from, released);
    setSweep(null);
    const start = slotTime(day, SLOTS[from]);
    if (to === from) actions.create(start, { keepTime: true });
    else actions.create(start, { keepTime: true, end: new Date(slotTime(day, SLOTS[to]).getTime() + 30 * 60_000) });
  };

  return (
    <div className={`cal-hours cal-hours--${kind}`} data-calendar-grid={kind}>
      <div className="cal-hours__head" style={{ gridTemplateColumns: `56px repeat(${days.length}, 1fr)` }}>
        <span />
        {columns.map(({ day, key, allDay }) => {
          const d = decor.of(day);
          return (
            <div
              key={key}
              className="cal-hours__dayhead"
              data-today={key === todayKey || undefined}
              style={d.tint ? { ['--cell-tint' as string]: d.tint } : undefined}
              data-drop={`day-${key}`}
            >
              <button type="button" className="cal-hours__dayname" onClick={() => actions.openDay(day)} disabled={kind === 'day'}>
                {day.toLocaleDateString(language, { weekday: 'short', day: 'numeric' })}
              </button>
              {d.holidays[0] && <span className="cal-hours__holiday">{holidayName(d.holidays[0], language)}</span>}
              {d.icons.slice(0, 2).map((id) => (
                <IconImage key={id} id={id} size={kind === 'day' ? 44 : 20} />
              ))}
              <WeatherMark day={d.weather} settings={settings} large={kind === 'day'} onOpen={(el) => actions.openWeather(key, el)} />
              <div className="cal-hours__allday">
                {allDay.map((item) => (
                  <EventChip key={item.occurrence.id} item={item} settings={settings} actions={actions} />
                ))}
              </div>
            </div>
          );
        })}
      </div>
      <div className="cal-hours__scroll" ref={scroller} aria-label={t('calendar.dayGrid')}>
        <div className="cal-hours__body" style={{ gridTemplateColumns: `56px repeat(${days.length}, 1fr)`, height: 24 * HOUR_HEIGHT }}>
          <div className="cal-hours__labels">
            {Array.from({ length: 24 }, (_, h) => (
              <span key={h} style={{ top: h * HOUR_HEIGHT }}>
                {pad(h)}:00
              </span>
            ))}
          </div>
          {columns.map(({ day, key, timed, places, longDay }) => (
            <DayMenu
              key={key}
              date={day}
              contacts={contacts}
              onNew={(at, contact) => actions.create(at, { contact, keepTime: true })}
              onZoom={actions.openDay}
              onAddHoliday={actions.addHoliday}
            >
              <div className="cal-hours__col" data-day={key} onPointerLeave={() => sweep?.day === key && setSweep(null)}>
                {SLOTS.map((slot, i) => (
                  <div
                    key={slot}
                    className="cal-slot"
                    data-drop={slotId(key, slot)}
                    data-swept={sweep?.day === key && i >= Math.min(sweep.from, sweep.to) && i <= Math.max(sweep.from, sweep.to) ? '' : undefined}
                    role="button"
                    aria-label={t('calendar.slotLabel', { day: longDay, time: slot })}
                    style={{ top: i * (HOUR_HEIGHT / 2), height: HOUR_HEIGHT / 2 }}
                    onPointerDown={(e) => {
                      if (e.button !== 0) return;
                      e.currentTarget.releasePointerCapture?.(e.pointerId);
                      setSweep({ day: key, from: i, to: i });
                    }}
                    onPointerEnter={() => setSweep((s) => (s && s.day === key ? { ...s, to: i } : s))}
                    onPointerUp={() => endSweep(day, key, i)}
                  />
                ))}
                {timed.map((item) => {
                  const start = new Date(item.occurrence.start);
                  const end = new Date(item.occurrence.end);
                  const g = blockGeometry(start, end, day);
                  const place = places.get(item);
                  if (!g || !place) return null;
                  const minutes = minutesBetween(start, end);
                  const iconPx = Math.min(56, g.height - 8);
                  return (
                    <EventMenu
                      key={item.occurrence.id}
                      event={item.event}
                      occurrenceStart={item.occurrence.start}
                      occurrenceEnd={item.occurrence.end}
                      onEdit={actions.editAt}
                      onDuplicate={actions.duplicate}
                      onDelete={actions.remove}
                    >
                      <button
                        type="button"
                        className="cal-block"
                        title={item.event.title}
                        data-event-id={item.event.id}
                        style={{
                          top: g.top,
                          height: g.height,
                          left: `${(place.column / place.columns) * 100}%`,
                          width: `${100 / place.columns}%`,
                          ['--chip-bar' as string]: importanceColor(settings, item.event.importance),
                          ['--chip-tint' as string]: item.event.tint,
                        }}
                        onPointerDown={(e) => e.stopPropagation()}
                        onClick={() => actions.edit(item.event, item.occurrence)}
                      >
                        <span className="cal-block__title">{item.event.title}</span>
                        {g.height >= 34 && (
                          <span className="cal-block__time">
                            {hhmm(start)} – {hhmm(end)} · {durationLabel(minutes)}
                          </span>
                        )}
                        {item.event.icon && minutes >= 60 && iconPx >= 20 && <IconImage id={item.event.icon} size={iconPx} />}
                      </button>
                    </EventMenu>
                  );
                })}
                {key === todayKey && (
                  <div className="cal-now" style={{ top: ((now.getHours() * 60 + now.getMinutes()) / 60) * HOUR_HEIGHT }} aria-label={t('calendar.now')} />
                )}
              </div>
            </DayMenu>
          ))}
        </div>
      </div>
    </div>
  );
}
