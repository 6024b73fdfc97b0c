import { describe, expect, it } from 'vitest';
import {
  blockGeometry,
  dayKey,
  dayScrollHour,
  dropResult,
  groupByDay,
  itemsTouchingDay,
  layoutColumns,
  isVisibleEvent,
  monthGridDays,
  moveEventToDay,
  parseDropTarget,
  stepCalendar,
  viewWindow,
  weekDays,
  type OccurrenceItem,
} from './calendarLayout';
import type { Event } from './types';

// A zone with daylight saving: Madrid moves its clocks on the last Sundays of March and October.
process.env.TZ = 'Europe/Madrid';

const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);
const ev = (id: string, start: Date, end: Date, extra: Partial<Event> = {}): Event => ({
  id,
  accountId: 'a1',
  title: id,
  start: start.toISOString(),
  end: end.toISOString(),
  allDay: false,
  attendees: [],
  tint: '#000',
  status: 'accepted',
  ...extra,
});
const item = (e: Event): OccurrenceItem => ({
  event: e,
  occurrence: { id: `${e.id}@${e.start}`, seriesId: e.id, start: e.start, end: e.end, recurrent: false },
});

it('runs in a zone that changes its clocks', () => {
  expect([at(2026, 1, 10).getTimezoneOffset(), at(2026, 7, 10).getTimezoneOffset()]).toEqual([-60, -120]);
});

describe('overlap columns', () => {
  it('two overlapping events and one starting when the first ends share two columns; a later one is alone', () => {
    const a = item(ev('a', at(2026, 3, 10, 9), at(2026, 3, 10, 10)));
    const b = item(ev('b', at(2026, 3, 10, 9, 30), at(2026, 3, 10, 11)));
    const c = item(ev('c', at(2026, 3, 10, 10), at(2026, 3, 10, 10, 30)));
    const d = item(ev('d', at(2026, 3, 10, 12), at(2026, 3, 10, 13)));
    const places = layoutColumns([d, c, b, a]);
    expect([a, b, c, d].map((i) => places.get(i))).toEqual([
      { column: 0, columns: 2 },
      { column: 1, columns: 2 },
      { column: 0, columns: 2 },
      { column: 0, columns: 1 },
    ]);
  });

  it('three at once take three columns; all-day events take none', () => {
    const list = ['x', 'y', 'z'].map((id) => item(ev(id, at(2026, 3, 10, 9), at(2026, 3, 10, 10))));
    const allDay = item(ev('all', at(2026, 3, 10), at(2026, 3, 11), { allDay: true }));
    const places = layoutColumns([...list, allDay]);
    expect(list.map((i) => places.get(i)?.column).sort()).toEqual([0, 1, 2]);
    expect(places.get(list[0])?.columns).toBe(3);
    expect(places.has(allDay)).toBe(false);
  });
});

describe('block geometry', () => {
  it.each([
    ['a 10-minute event is 22 px high', at(2026, 3, 10, 9), at(2026, 3, 10, 9, 10), at(2026, 3, 10), { top: 504, height: 22 }],
    ['an hour and a half at 13:30', at(2026, 3, 10, 13, 30), at(2026, 3, 10, 15), at(2026, 3, 10), { top: 756, height: 84 }],
    ['22:00–02:00 on its first day, clipped at midnight', at(2026, 3, 10, 22), at(2026, 3, 11, 2), at(2026, 3, 10), { top: 1232, height: 112 }],
    ['22:00–02:00 on the next day, from midnight', at(2026, 3, 10, 22), at(2026, 3, 11, 2), at(2026, 3, 11), { top: 0, height: 112 }],
    ['a late short event stays inside the day', at(2026, 3, 10, 23, 55), at(2026, 3, 11, 0), at(2026, 3, 10), { top: 1322, height: 22 }],
    ['on the spring-forward day rows follow the wall clock', at(2026, 3, 29, 4), at(2026, 3, 29, 5), at(2026, 3, 29), { top: 224, height: 56 }],
  ])('%s', (_what, start, end, day, expected) => {
    expect(blockGeometry(start, end, day)).toEqual(expected);
  });

  it('is not drawn on a day it does not touch', () => {
    expect(blockGeometry(at(2026, 3, 10, 22), at(2026, 3, 11, 0), at(2026, 3, 11))).toBeNull();
  });

  it('the night event is listed on both days it touches', () => {
    const night = item(ev('n', at(2026, 3, 10, 22), at(2026, 3, 11, 2)));
    expect(itemsTouchingDay([night], at(2026, 3, 10))).toEqual([night]);
    expect(itemsTouchingDay([night], at(2026, 3, 11))).toEqual([night]);
    expect(itemsTouchingDay([night], at(2026, 3, 12))).toEqual([]);
  });
});

describe('days of a list', () => {
  it('groups by the local day of the start, each day in start order, equal starts as listed', () => {
    const late = item(ev('late', at(2026, 3, 29, 23, 30), at(2026, 3, 30, 0, 30)));
    const early = item(ev('early', at(2026, 3, 29, 1), at(2026, 3, 29, 4)));
    const twinA = item(ev('a', at(2026, 3, 30, 9), at(2026, 3, 30, 10)));
    const twinB = item(ev('b', at(2026, 3, 30, 9), at(2026, 3, 30, 11)));
    // a start written with an offset is read as the instant it names
    const offset = item(ev('o', at(2026, 3, 30, 8), at(2026, 3, 30, 9)));
    offset.occurrence = { ...offset.occurrence, start: '2026-03-30T08:00:00+02:00' };
    expect([...groupByDay([twinA, late, offset, twinB, early])].map(([day, list]) => [day, list.map((i) => i.event.id)])).toEqual([
      ['2026-03-29', ['early', 'late']],
      ['2026-03-30', ['o', 'a', 'b']],
    ]);
  });

  it('a list already in order keeps each local day apart, across the change of clocks', () => {
    // 29 March 2026 has 23 hours in Madrid
    const list = [
      item(ev('sat-late', at(2026, 3, 28, 23, 59), at(2026, 3, 29, 0, 30))),
      item(ev('sun-early', at(2026, 3, 29, 0, 0), at(2026, 3, 29, 1))),
      item(ev('sun-after', at(2026, 3, 29, 3, 0), at(2026, 3, 29, 4))),
      item(ev('sun-late', at(2026, 3, 29, 23, 59), at(2026, 3, 30, 0, 30))),
      item(ev('mon', at(2026, 3, 30, 0, 0), at(2026, 3, 30, 1))),
      item(ev('thu', at(2026, 4, 2, 12), at(2026, 4, 2, 13))),
    ];
    expect([...groupByDay(list)].map(([day, l]) => [day, l.map((i) => i.event.id)])).toEqual([
      ['2026-03-28', ['sat-late']],
      ['2026-03-29', ['sun-early', 'sun-after', 'sun-late']],
      ['2026-03-30', ['mon']],
      ['2026-04-02', ['thu']],
    ]);
  });
});

describe('windows and weeks', () => {
  it('with Monday first, a month starting on Sunday shows six days of the month before', () => {
    const days = monthGridDays(at(2026, 3, 15), 1); // 1 March 2026 is a Sunday
    expect(days.slice(0, 7).map(dayKey)).toEqual(['2026-02-23', '2026-02-24', '2026-02-25', '2026-02-26', '2026-02-27', '2026-02-28', '2026-03-01']);
    expect(days.length % 7).toBe(0);
    expect(dayKey(days[days.length - 1])).toBe('2026-04-05');
  });

  it('a week from Monday across the autumn change has seven local midnights', () => {
    const days = weekDays(at(2026, 10, 28), 1);
    expect(days.map(dayKey)).toEqual(['2026-10-26', '2026-10-27', '2026-10-28', '2026-10-29', '2026-10-30', '2026-10-31', '2026-11-01']);
    const w = viewWindow('week', at(2026, 10, 22), at(2026, 10, 22), 1, at(2026, 10, 22));
    expect([w.from.getHours(), w.to.getHours(), dayKey(w.from), dayKey(w.to)]).toEqual([0, 0, '2026-10-19', '2026-10-26']);
  });

  it.each([
    ['day', 'day', at(2026, 1, 31), at(2026, 1, 31), 1, '2026-02-01', '2026-02-01'],
    ['a month on the 31st lands on the last day of February', 'month', at(2026, 1, 1), at(2026, 1, 31), 1, '2026-02-01', '2026-02-28'],
    ['a year from 29 February', 'year', at(2024, 2, 1), at(2024, 2, 29), 1, '2025-02-01', '2025-02-28'],
    ['a week back', 'week', at(2026, 3, 4), at(2026, 3, 4), -1, '2026-02-25', '2026-02-25'],
  ] as const)('stepping: %s', (_what, mode, anchor, selected, dir, a, s) => {
    const next = stepCalendar(mode, anchor, selected, dir);
    expect([dayKey(next.anchor), dayKey(next.selected)]).toEqual([a, s]);
  });

  it('scrolls to an hour before the earliest start, or to 7', () => {
    const day = at(2026, 3, 10);
    expect(dayScrollHour([item(ev('a', at(2026, 3, 10, 6, 30), at(2026, 3, 10, 7)))], day)).toBe(5);
    expect(dayScrollHour([item(ev('a', at(2026, 3, 10, 9), at(2026, 3, 10, 10)))], day)).toBe(7);
    expect(dayScrollHour([], day)).toBe(7);
  });
});

describe('what the views show and what drops do', () => {
  it('declined invitations and other accounts are left out', () => {
    const list = [
      ev('ok', at(2026, 3, 1, 9), at(2026, 3, 1, 10)),
      ev('no', at(2026, 3, 1, 9), at(2026, 3, 1, 10), { status: 'declined' }),
      ev('b', at(2026, 3, 1), at(2026, 3, 1, 1), { accountId: 'b2' }),
    ];
    const shown = (accountId: string) => list.filter((e) => isVisibleEvent(e, accountId)).map((e) => e.id);
    expect(shown('')).toEqual(['ok', 'b']);
    expect(shown('a1')).toEqual(['ok']);
  });

  it.each([
    ['mail on a day snoozes to 08:00 of that day', 'mail', 'day-2026-03-29', { kind: 'snooze', until: at(2026, 3, 29, 8) }],
    ['mail on a slot does nothing', 'mail', 'slot-2026-03-29-10:30', null],
    ['a contact on a day opens a draft at 09:00', 'contact', 'day-2026-03-29', { kind: 'draft', at: at(2026, 3, 29, 9), keepTime: true }],
    ['a contact on a week slot keeps the slot', 'contact', 'slot-2026-03-29-10:30', { kind: 'draft', at: at(2026, 3, 29, 10, 30), keepTime: true }],
    ['a contact on a day-view slot uses the selected day', 'contact', 'slot-14:00', { kind: 'draft', at: at(2026, 3, 10, 14), keepTime: true }],
    ['an event on a day moves', 'event', 'day-2026-03-12', { kind: 'move', day: at(2026, 3, 12) }],
    ['nothing under the pointer', 'mail', 'elsewhere', null],
  ] as const)('%s', (_what, dragged, target, expected) => {
    expect(dropResult(dragged, parseDropTarget(target, at(2026, 3, 10)))).toEqual(expected);
  });

  it('a plain event moved to another day keeps its time and length; a repeating one stays', () => {
    const e = ev('m', at(2026, 3, 27, 22), at(2026, 3, 28, 1));
    const moved = moveEventToDay(e, at(2026, 3, 30), new Date(0));
    expect([new Date(moved.start).getHours(), Date.parse(moved.end) - Date.parse(moved.start), dayKey(new Date(moved.start))]).toEqual([
      22,
      3 * 3_600_000,
      '2026-03-30',
    ]);
    const series = { ...e, recurrence: { freq: 'daily' as const, interval: 1 } };
    expect(moveEventToDay(series, at(2026, 3, 30), new Date(0))).toBe(series);
  });
});
