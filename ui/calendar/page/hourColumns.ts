// The day columns of an hour grid for one window's occurrences: which timed ones touch each day,
// their side-by-side places and the all-day ones. Kept per occurrence list (the window cache hands
// the same list back), so going back to a week lays nothing out again.
import { dayKey, layoutTimedColumns, type ColumnPlace, type OccurrenceItem, type TimedItem } from '../../model/calendarLayout';
import { occurrenceTimes } from './occurrenceTimes';

export interface HourColumn {
  day: Date;
  key: string;
  /** Timed occurrences that touch the day, in the list's order. */
  timed: OccurrenceItem[];
  places: Map<OccurrenceItem, ColumnPlace>;
  allDay: OccurrenceItem[];
}

const kept = new WeakMap<readonly OccurrenceItem[], Map<string, HourColumn[]>>();
const KEPT_PER_LIST = 4;

function layDays(items: readonly OccurrenceItem[], days: readonly Date[]): HourColumn[] {
  // each start and end is read once for the whole window (unfolding knows them), not once per day
  const known = occurrenceTimes(items);
  const timed: TimedItem[] = [];
  const allDay: { item: OccurrenceItem; startKey: string; end: number }[] = [];
  items.forEach((item, k) => {
    const start = known ? known.starts[k] : Date.parse(item.occurrence.start);
    const end = known ? known.ends[k] : Date.parse(item.occurrence.end);
    if (item.event.allDay) allDay.push({ item, startKey: dayKey(new Date(start)), end });
    else timed.push({ item, start, end });
  });
  return days.map((day) => {
    const key = dayKey(day);
    const from = new Date(day.getFullYear(), day.getMonth(), day.getDate()).getTime();
    const to = new Date(day.getFullYear(), day.getMonth(), day.getDate() + 1).getTime();
    const touching = timed.filter((t) => t.start < to && t.end > from);
    return {
      day,
      key,
      timed: touching.map((t) => t.item),
      places: layoutTimedColumns(touching),
      allDay: allDay.filter((a) => a.startKey <= key && a.end > day.getTime()).map((a) => a.item),
    };
  });
}

export function hourColumns(items: readonly OccurrenceItem[], days: readonly Date[]): HourColumn[] {
  let byDays = kept.get(items);
  if (!byDays) kept.set(items, (byDays = new Map()));
  const key = days.map(dayKey).join(',');
  let columns = byDays.get(key);
  if (!columns) {
    columns = layDays(items, days);
    if (byDays.size >= KEPT_PER_LIST) byDays.delete(byDays.keys().next().value!);
    byDays.set(key, columns);
  }
  return columns;
}
