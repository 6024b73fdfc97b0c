// What the calendar's views compute before drawing: windows, day grids, overlap columns and block sizes.
import type { Event } from './types';

/** One occurrence as the expansion gives it: ISO start and end. */
export interface OccurrenceShape {
  id: string;
  seriesId: string;
  start: string;
  end: string;
  recurrent: boolean;
}

export interface OccurrenceItem {
  event: Event;
  occurrence: OccurrenceShape;
}

export type CalendarMode = 'year' | 'month' | 'week' | 'day' | 'agenda';

export const HOUR_HEIGHT = 56;
export const MIN_BLOCK_HEIGHT = 22;
const pad = (n: number) => String(n).padStart(2, '0');

export function dayKey(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** Local midnight of a "yyyy-MM-dd" text. */
export function dateOfKey(key: string): Date {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y, (m || 1) - 1, d || 1);
}

export const startOfDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate());
export const addDays = (d: Date, n: number) =>
  new Date(d.getFullYear(), d.getMonth(), d.getDate() + n, d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds());

/** Events a view shows: never declined ones, and only the chosen account's when one is chosen. */
export const isVisibleEvent = (e: Event, accountId: string) => e.status !== 'declined' && (!accountId || e.accountId === accountId);

/** Local midnight of the first day of the week holding `date` (weekStart 0 = Sunday, 1 = Monday …). */
export function startOfWeek(date: Date, weekStart: number): Date {
  const day = startOfDay(date);
  const back = (day.getDay() - weekStart + 7) % 7;
  return addDays(day, -back);
}

/** The days of the month grid: whole weeks from the one holding the 1st to the one holding the last day. */
export function monthGridDays(anchor: Date, weekStart: number): Date[] {
  const first = new Date(anchor.getFullYear(), anchor.getMonth(), 1);
  const last = new Date(anchor.getFullYear(), anchor.getMonth() + 1, 0);
  const days: Date[] = [];
  for (let d = startOfWeek(first, weekStart); d <= last || days.length % 7 !== 0; d = addDays(d, 1)) days.push(d);
  return days;
}

export function weekDays(anchor: Date, weekStart: number): Date[] {
  const first = startOfWeek(anchor, weekStart);
  return Array.from({ length: 7 }, (_, i) => addDays(first, i));
}

/** The span [from, to) whose occurrences a view needs. */
export function viewWindow(mode: CalendarMode, anchor: Date, selected: Date, weekStart: number, today: Date): { from: Date; to: Date } {
  if (mode === 'day') return { from: startOfDay(selected), to: addDays(startOfDay(selected), 1) };
  if (mode === 'week') {
    const from = startOfWeek(anchor, weekStart);
    return { from, to: addDays(from, 7) };
  }
  if (mode === 'year') return { from: new Date(anchor.getFullYear(), 0, 1), to: new Date(anchor.getFullYear() + 1, 0, 1) };
  if (mode === 'agenda') return { from: addDays(startOfDay(today), -1), to: addDays(startOfDay(today), 366) };
  const days = monthGridDays(anchor, weekStart);
  return { from: days[0], to: addDays(days[days.length - 1], 1) };
}

/**
 * Occurrences grouped by the local date of their start, each day sorted by start. `knownStarts`,
 * the items' start instants index for index, spares parsing them when the caller has them.
 */
export function groupByDay(items: readonly OccurrenceItem[], knownStarts?: ArrayLike<number>): Map<string, OccurrenceItem[]> {
  // each start is read once; a list already in start order (as the window cache hands them) is not sorted again
  const starts = knownStarts ?? items.map((i) => Date.parse(i.occurrence.start));
  let inOrder = true;
  for (let k = 0; k < starts.length && inOrder; k++) inOrder = !Number.isNaN(starts[k]) && (k === 0 || starts[k] >= starts[k - 1]);
  const order = inOrder ? null : Array.from({ length: starts.length }, (_, k) => k).sort((a, b) => starts[a] - starts[b]);
  const map = new Map<string, OccurrenceItem[]>();
  // the day's key is made once per local day, not once per occurrence
  let list: OccurrenceItem[] = [];
  let dayFrom = NaN;
  let dayTo = NaN;
  for (let n = 0; n < starts.length; n++) {
    const k = order ? order[n] : n;
    const at = starts[k];
    if (!(at >= dayFrom && at < dayTo)) {
      const day = new Date(at);
      const key = dayKey(day);
      dayFrom = new Date(day.getFullYear(), day.getMonth(), day.getDate()).getTime();
      dayTo = new Date(day.getFullYear(), day.getMonth(), day.getDate() + 1).getTime();
      const known = map.get(key);
      if (known) list = known;
      else map.set(key, (list = []));
    }
    list.push(items[k]);
  }
  return map;
}

/** Timed occurrences that touch a local day (an evening event running past midnight touches both). */
export function itemsTouchingDay(items: readonly OccurrenceItem[], day: Date): OccurrenceItem[] {
  const from = startOfDay(day).getTime();
  const to = addDays(startOfDay(day), 1).getTime();
  return items.filter((i) => !i.event.allDay && Date.parse(i.occurrence.start) < to && Date.parse(i.occurrence.end) > from);
}

export interface ColumnPlace {
  column: number;
  columns: number;
}

/** A timed occurrence with its start and end instants (ms). */
export interface TimedItem {
  item: OccurrenceItem;
  start: number;
  end: number;
}

/** Side-by-side columns for overlapping occurrences; a group closes when one starts at or after its latest end. */
export function layoutColumns(items: readonly OccurrenceItem[]): Map<OccurrenceItem, ColumnPlace> {
  return layoutTimedColumns(
    items.filter((i) => !i.event.allDay).map((item) => ({ item, start: Date.parse(item.occurrence.start), end: Date.parse(item.occurrence.end) })),
  );
}

/** `layoutColumns` of timed occurrences whose instants are known. */
export function layoutTimedColumns(list: readonly TimedItem[]): Map<OccurrenceItem, ColumnPlace> {
  const timed = [...list].sort((a, b) => a.start - b.start || b.end - a.end);
  const out = new Map<OccurrenceItem, ColumnPlace>();
  let group: { i: OccurrenceItem; column: number }[] = [];
  let columnEnds: number[] = [];
  let groupEnd = -Infinity;
  const close = () => {
    for (const g of group) out.set(g.i, { column: g.column, columns: columnEnds.length });
    group = [];
    columnEnds = [];
  };
  for (const t of timed) {
    if (t.start >= groupEnd) close();
    let column = columnEnds.findIndex((end) => end <= t.start);
    if (column < 0) column = columnEnds.push(t.end) - 1;
    else columnEnds[column] = t.end;
    group.push({ i: t.item, column });
    groupEnd = Math.max(groupEnd === -Infinity ? t.end : groupEnd, t.end);
  }
  close();
  return out;
}

/** Where an occurrence sits in a day's hour grid, clipped to that day; null when it does not touch it. */
export function blockGeometry(
  start: Date,
  end: Date,
  day: Date,
  hourHeight = HOUR_HEIGHT,
  minimumHeight = MIN_BLOCK_HEIGHT,
): { top: number; height: number } | null {
  const dayStart = startOfDay(day).getTime();
  const dayEnd = addDays(startOfDay(day), 1).getTime();
  const from = Math.max(start.getTime(), dayStart);
  const to = Math.min(end.getTime(), dayEnd);
  if (to <= from) return null;
  // Hours from local midnight by the wall clock, so a day of 23 or 25 hours keeps its rows.
  const hoursOf = (ms: number) => {
    if (ms >= dayEnd) return 24;
    const d = new Date(ms);
    return d.getHours() + d.getMinutes() / 60 + d.getSeconds() / 3600;
  };
  const full = 24 * hourHeight;
  const height = Math.min(Math.max((hoursOf(to) - hoursOf(from)) * hourHeight, minimumHeight), full);
  // A short block late in the evening keeps its least height by standing higher, never past the day's end.
  const top = Math.min(hoursOf(from) * hourHeight, full - height);
  return { top, height };
}

/** The hour the day view scrolls to: one before the earliest timed start, or 7 when none starts before 8. */
export function dayScrollHour(items: readonly OccurrenceItem[], day: Date): number {
  const hours = itemsTouchingDay(items, day).map((i) => {
    const s = new Date(i.occurrence.start);
    return s < startOfDay(day) ? 0 : s.getHours();
  });
  if (hours.length === 0) return 7;
  const first = Math.min(...hours);
  return first >= 8 ? 7 : Math.max(0, first - 1);
}

const clampDay = (y: number, m: number, d: number) => new Date(y, m, Math.min(d, new Date(y, m + 1, 0).getDate()));

/** Previous (-1) or next (+1) in a view: the new anchor and selected day. */
export function stepCalendar(mode: CalendarMode, anchor: Date, selected: Date, dir: 1 | -1): { anchor: Date; selected: Date } {
  if (mode === 'day') {
    const s = addDays(startOfDay(selected), dir);
    return { anchor: s, selected: s };
  }
  if (mode === 'week') return { anchor: addDays(anchor, 7 * dir), selected: addDays(startOfDay(selected), 7 * dir) };
  if (mode === 'year')
    return {
      anchor: new Date(anchor.getFullYear() + dir, anchor.getMonth(), 1),
      selected: clampDay(selected.getFullYear() + dir, selected.getMonth(), selected.getDate()),
    };
  const a = new Date(anchor.getFullYear(), anchor.getMonth() + dir, 1);
  return { anchor: a, selected: clampDay(a.getFullYear(), a.getMonth(), selected.getDate()) };
}

export const VIEW_DEPTH: Record<CalendarMode, number> = { year: 0, month: 1, agenda: 1, week: 2, day: 3 };

/** A drop target's id: "day-yyyy-MM-dd", "slot-HH:mm" (day view) or "slot-yyyy-MM-dd-HH:mm" (week view). */
export type DropTarget = { kind: 'day'; at: Date } | { kind: 'slot'; at: Date };

export function parseDropTarget(id: string, selectedDay: Date): DropTarget | null {
  let m = /^day-(\d{4}-\d{2}-\d{2})$/.exec(id);
  if (m) return { kind: 'day', at: dateOfKey(m[1]) };
  m = /^slot-(?:(\d{4}-\d{2}-\d{2})-)?(\d{2}):(\d{2})$/.exec(id);
  if (!m) return null;
  const day = m[1] ? dateOfKey(m[1]) : startOfDay(selectedDay);
  return { kind: 'slot', at: new Date(day.getFullYear(), day.getMonth(), day.getDate(), Number(m[2]), Number(m[3])) };
}

export type DropResult = { kind: 'snooze'; until: Date } | { kind: 'draft'; at: Date; keepTime: boolean } | { kind: 'move'; day: Date } | null;

/** What a drop does: mail on a day snoozes to 08:00, a contact opens a draft (09:00 on a day), an event moves to a day. */
export function dropResult(dragged: 'mail' | 'contact' | 'event', target: DropTarget | null): DropResult {
  if (!target) return null;
  if (dragged === 'mail')
    return target.kind === 'day' ? { kind: 'snooze', until: new Date(target.at.getFullYear(), target.at.getMonth(), target.at.getDate(), 8) } : null;
  if (dragged === 'contact')
    return target.kind === 'day'
      ? { kind: 'draft', at: new Date(target.at.getFullYear(), target.at.getMonth(), target.at.getDate(), 9), keepTime: true }
      : { kind: 'draft', at: target.at, keepTime: true };
  return target.kind === 'day' ? { kind: 'move', day: target.at } : null;
}

/** A plain event moved to another day keeps its time of day and length; repeating ones do not move. */
export function moveEventToDay(event: Event, day: Date, now: Date): Event {
  if (event.recurrence) return event;
  const start = new Date(event.start);
  const end = new Date(event.end);
  const moved = new Date(day.getFullYear(), day.getMonth(), day.getDate(), start.getHours(), start.getMinutes(), start.getSeconds(), start.getMilliseconds());
  if (moved.getTime() === start.getTime()) return event;
  return {
    ...event,
    start: moved.toISOString(),
    end: new Date(moved.getTime() + (end.getTime() - start.getTime())).toISOString(),
    updatedAt: now.toISOString(),
  };
}
