// The hour grid of the week and day views: half-hour slots that know their time, blocks laid out
// in overlap columns; pressing on a slot and dragging down makes an event of that span.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useI18n } from '../../i18n';
import { dayKey, dayScrollHour, HOUR_HEIGHT, type ColumnPlace, type OccurrenceItem } from '../../model/calendarLayout';
import { holidayName } from '../../model/holidays';
import type { Settings } from '../../model/settings';
import type { Contact } from '../../model/types';
import { IconImage } from '../icons/IconProvider';
import { useAfterFirstFrame } from './afterFirstFrame';
import { hourColumns } from './hourColumns';
import { holdPointer } from './pointerHold';
import { BlockLayer } from './BlockLayer';
import { GRID_BODY, useColumnWidth, type ColumnWidth } from './useColumnWidth';
import { EventChip } from './EventChip';
import { CalendarMenus } from './CalendarMenus';
import type { PageActions } from './pageActions';
import type { Decor } from './useDayDecor';
import { WeatherMark } from './WeatherMark';
import { dateName } from './dateNames';

const pad = (n: number) => String(n).padStart(2, '0');
const SLOTS = Array.from({ length: 48 }, (_, i) => `${pad(Math.floor(i / 2))}:${i % 2 ? '30' : '00'}`);
const LABELS_PX = 56;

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
  const body = useRef<HTMLDivElement>(null);
  const columnWidth = useColumnWidth(body, LABELS_PX, days.length);
  const [now, setNow] = useState(() => new Date());
  const todayKey = dayKey(now);
  const firstKey = dayKey(days[0]);
  // The slots (press and drop targets) come one frame after the grid; their lines are the
  // columns' background, so the first frame already shows the whole grid.
  const slotsReady = useAfterFirstFrame();

  useEffect(() => {
    // a grid shown again after being hidden moves its line to now at once
    const late = setTimeout(() => setNow((n) => (Date.now() - n.getTime() >= 60_000 ? new Date() : n)));
    const timer = setInterval(() => setNow(new Date()), 60_000);
    return () => {
      clearTimeout(late);
      clearInterval(timer);
    };
  }, []);

  const columns = useMemo(() => hourColumns(items, days), [days, items]);

  // A sweep from one slot to another makes an event of that span (a single slot, its half hour).
  const onSweep = useCallback(
    (day: Date, from: number, to: number) => {
      const start = slotTime(day, SLOTS[from]);
      if (to === from) actions.create(start, { keepTime: true });
      else actions.create(start, { keepTime: true, end: new Date(slotTime(day, SLOTS[to]).getTime() + 30 * 60_000) });
    },
    [actions],
  );

  return (
    <div className={`cal-hours cal-hours--${kind}`} data-calendar-grid={kind}>
      <CalendarMenus contacts={contacts} actions={actions} keepTime>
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
                  {dateName(day, language, 'shortDay')}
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
      </CalendarMenus>
      <div className="cal-hours__scroll" aria-label={t('calendar.dayGrid')}>
        <CalendarMenus contacts={contacts} actions={actions} keepTime>
          <div
            className={GRID_BODY}
            ref={body}
            style={{
              gridTemplateColumns: `${LABELS_PX}px repeat(${days.length}, 1fr)`,
              height: 24 * HOUR_HEIGHT,
              ['--slot-height' as string]: `${HOUR_HEIGHT / 2}px`,
            }}
          >
            <HourLabels startHour={() => (kind === 'day' ? dayScrollHour(items, days[0]) : 7)} opened={`${kind} ${firstKey}`} />
            {columns.map(({ day, key, timed, places }) => (
              <DayColumn
                key={key}
                day={day}
                dayId={key}
                longDay={slotsReady ? dateName(day, language, 'longDay') : ''}
                kind={kind}
                timed={timed}
                places={places}
                nowMinutes={key === todayKey ? now.getHours() * 60 + now.getMinutes() : null}
                slots={slotsReady}
                columnWidth={columnWidth}
                settings={settings}
                actions={actions}
                onSweep={onSweep}
              />
            ))}
          </div>
        </CalendarMenus>
      </div>
    </div>
  );
}

/**
 * The hours down the grid's side. When another day opens, it scrolls the grid to that day's starting
 * hour from a layout effect that runs before the day columns write their blocks (it is their earlier
 * sibling): the scroll lays the page out once without the blocks, and the blocks' width is then read
 * from that layout, instead of the page being laid out again with all its blocks inside the change.
 */
function HourLabels({ startHour, opened }: { startHour: () => number; opened: string }) {
  const labels = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    labels.current?.closest('.cal-hours__scroll')?.scrollTo({ top: startHour() * HOUR_HEIGHT });
    // scroll only when another day opens, not on every change of its events
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [opened]);
  return (
    <div className="cal-hours__labels" ref={labels}>
      {Array.from({ length: 24 }, (_, h) => (
        <span key={h} style={{ top: h * HOUR_HEIGHT }}>
          {pad(h)}:00
        </span>
      ))}
    </div>
  );
}

interface DayColumnProps {
  day: Date;
  dayId: string;
  longDay: string;
  kind: 'week' | 'day';
  timed: OccurrenceItem[];
  places: Map<OccurrenceItem, ColumnPlace>;
  nowMinutes: number | null;
  /** Whether the half-hour slots are drawn yet. */
  slots: boolean;
  /** The column's drawn width, read by its blocks as they are written. */
  columnWidth: ColumnWidth;
  settings: Settings;
  actions: PageActions;
  onSweep(day: Date, from: number, to: number): void;
}

const slotIndexOf = (target: EventTarget | null) => {
  const slot = (target as Element | null)?.closest?.<HTMLElement>('.cal-slot');
  return slot ? Number(slot.dataset.slot) : -1;
};

// One day of the hour grid: its slots take the presses of the column (one handler each, not one per
// slot). The slots stack in the column's flow at the body's slot height, with no style of their own.
const DayColumn = memo(function DayColumn({
  day,
  dayId: key,
  longDay,
  kind,
  timed,
  places,
  nowMinutes,
  slots,
  columnWidth,
  settings,
  actions,
  onSweep,
}: DayColumnProps) {
  const { t } = useI18n();
  // The sweep runs outside React: each slot it enters only marks the slots it covers.
  const column = useRef<HTMLDivElement>(null);
  const sweep = useRef<{ from: number; to: number } | null>(null);
  const mark = (next: { from: number; to: number } | null) => {
    sweep.current = next;
    const lo = next ? Math.min(next.from, next.to) : -1;
    const hi = next ? Math.max(next.from, next.to) : -1;
    column.current?.querySelectorAll<HTMLElement>('.cal-slot').forEach((slot, i) => {
      if (i >= lo && i <= hi) slot.setAttribute('data-swept', '');
      else if (slot.hasAttribute('data-swept')) slot.removeAttribute('data-swept');
    });
  };
  const slotId = (slot: string) => (kind === 'week' ? `slot-${key}-${slot}` : `slot-${slot}`);
  return (
    <div
      className="cal-hours__col"
      data-day={key}
      ref={column}
      onPointerLeave={() => sweep.current && mark(null)}
      onPointerDown={(e) => {
        const i = slotIndexOf(e.target);
        if (e.button !== 0 || i < 0) return;
        (e.target as Element).releasePointerCapture?.(e.pointerId);
        holdPointer();
        mark({ from: i, to: i });
      }}
      onPointerOver={(e) => {
        const i = slotIndexOf(e.target);
        if (i >= 0 && sweep.current && sweep.current.to !== i) mark({ ...sweep.current, to: i });
      }}
      onPointerUp={(e) => {
        // the slot released on ends the sweep, even before its pointerover was handled
        const i = slotIndexOf(e.target);
        const started = sweep.current;
        if (i < 0 || !started) return;
        mark(null);
        onSweep(day, Math.min(started.from, i), Math.max(started.from, i));
      }}
    >
      {slots &&
        SLOTS.map((slot, i) => (
          <div
            key={slot}
            className="cal-slot"
            data-slot={i}
            data-drop={slotId(slot)}
            role="button"
            aria-label={t('calendar.slotLabel', { day: longDay, time: slot })}
          />
        ))}
      <BlockLayer day={day} timed={timed} places={places} columnWidth={columnWidth} settings={settings} actions={actions} />
      {nowMinutes !== null && <div className="cal-now" style={{ top: (nowMinutes / 60) * HOUR_HEIGHT }} aria-label={t('calendar.now')} />}
    </div>
  );
});
