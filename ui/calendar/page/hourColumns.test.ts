import { describe, expect, it } from 'vitest';
import { addDays, itemsTouchingDay, layoutColumns, weekDays, type OccurrenceItem } from '../../model/calendarLayout';
import { event, local, series } from '../model/testEvents';
import { hourColumns, type HourColumn } from './hourColumns';
import { occurrenceTimes } from './occurrenceTimes';
import { occurrencesIn } from './useOccurrences';

const item = (id: string, start: string, end: string, allDay = false): OccurrenceItem => {
  const e = event({ id, start, end, allDay });
  return { event: e, occurrence: { id, seriesId: id, start, end, recurrent: false } };
};

// the week of Monday 23 March 2026, which changes its clocks on Sunday 29 in Madrid
const week = weekDays(new Date(2026, 2, 25), 1);
const items = [
  item('late', local(2026, 3, 23, 22), local(2026, 3, 24, 2)),
  item('a', local(2026, 3, 24, 10), local(2026, 3, 24, 11)),
  item('b', local(2026, 3, 24, 10, 30), local(2026, 3, 24, 12)),
  item('c', local(2026, 3, 24, 11), local(2026, 3, 24, 11, 30)),
  item('trip', local(2026, 3, 26), local(2026, 3, 28), true),
  item('clocks', local(2026, 3, 29, 1), local(2026, 3, 29, 4)),
  item('edge', local(2026, 3, 30, 0), local(2026, 3, 30, 1)),
];

describe('the hour grid columns of a window', () => {
  it('give each day the timed occurrences touching it, their places and the all-day ones', () => {
    const columns = hourColumns(items, week);
    expect(columns.map((c) => c.key)).toEqual(['2026-03-23', '2026-03-24', '2026-03-25', '2026-03-26', '2026-03-27', '2026-03-28', '2026-03-29']);
    for (const [i, c] of columns.entries()) {
      expect(c.timed).toEqual(itemsTouchingDay(items, week[i]));
      expect([...c.places.entries()]).toEqual([...layoutColumns(c.timed).entries()]);
    }
    expect(columns.map((c) => c.timed.map((t) => t.occurrence.id))).toEqual([['late'], ['late', 'a', 'b', 'c'], [], [], [], [], ['clocks']]);
    expect(columns.map((c) => c.allDay.map((t) => t.occurrence.id))).toEqual([[], [], [], ['trip'], ['trip'], [], []]);
  });

  it('are laid out once per occurrence list and days, and again for another list', () => {
    const first = hourColumns(items, week);
    expect(hourColumns(items, weekDays(new Date(2026, 2, 27), 1))).toBe(first);
    const changed = [...items];
    expect(hourColumns(changed, week)).not.toBe(first);
    expect(hourColumns(items, [week[1]])).toEqual([first[1]]);
  });

  it('are the same from an unfolded window, whose instants are known, as from a copy of it parsed again', () => {
    const events = [
      series({ freq: 'daily' }, { id: 'daily', start: local(2026, 3, 1, 23), end: local(2026, 3, 2, 1) }),
      series({ freq: 'weekly', byWeekday: [2, 4] }, { id: 'weekly', start: local(2026, 3, 3, 9), end: local(2026, 3, 3, 11) }),
      ...items.map((i) => i.event),
    ];
    const unfolded = occurrencesIn(events, '', week[0], addDays(week[6], 1));
    expect(occurrenceTimes(unfolded)).toBeDefined();
    const ids = (columns: HourColumn[]) =>
      columns.map((c) => ({
        timed: c.timed.map((t) => t.occurrence.id),
        places: [...c.places].map(([t, p]) => [t.occurrence.id, p]),
        allDay: c.allDay.map((t) => t.occurrence.id),
      }));
    const known = ids(hourColumns(unfolded, week));
    expect(known).toEqual(ids(hourColumns([...unfolded], week)));
    expect(known[6].timed).toEqual([`daily@${local(2026, 3, 28, 23)}`, `clocks@${local(2026, 3, 29, 1)}`, `daily@${local(2026, 3, 29, 23)}`]);
  });
});
