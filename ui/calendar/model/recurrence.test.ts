import { afterEach, describe, expect, it } from 'vitest';
import { detachSeries, skipOccurrence } from '../../model/eventSave';
import { expandOccurrences } from './recurrence';
import { event, local, series } from './testEvents';

const starts = (list: { start: string }[]) => list.map((o) => o.start);
const wide = [local(2000, 1, 1), local(2030, 1, 1)] as const;

describe('expandOccurrences', () => {
  it.each([
    [
      'weekly by days skips the Monday before the start, counts from the start',
      series({ freq: 'weekly', byWeekday: [1, 3], count: 3 }),
      [local(2026, 1, 7, 10), local(2026, 1, 12, 10), local(2026, 1, 14, 10)],
    ],
    [
      'monthly from the 31st falls back and comes back',
      series({ freq: 'monthly', count: 5 }, { start: local(2026, 1, 31, 9), end: local(2026, 1, 31, 10) }),
      [local(2026, 1, 31, 9), local(2026, 2, 28, 9), local(2026, 3, 31, 9), local(2026, 4, 30, 9), local(2026, 5, 31, 9)],
    ],
    [
      'count with an exception uses one of the count',
      series({ freq: 'daily', count: 5, exceptions: [local(2026, 1, 8, 10)] }),
      [local(2026, 1, 7, 10), local(2026, 1, 9, 10), local(2026, 1, 10, 10), local(2026, 1, 11, 10)],
    ],
    [
      'until includes a 23:30 start of that day only',
      series({ freq: 'daily', until: '2026-01-08' }, { start: local(2026, 1, 7, 23, 30), end: local(2026, 1, 7, 23, 45) }),
      [local(2026, 1, 7, 23, 30), local(2026, 1, 8, 23, 30)],
    ],
    [
      'a daily 09:00 across the March change stays 09:00',
      series({ freq: 'daily', count: 4 }, { start: local(2026, 3, 27, 9), end: local(2026, 3, 27, 10) }),
      [local(2026, 3, 27, 9), local(2026, 3, 28, 9), local(2026, 3, 29, 9), local(2026, 3, 30, 9)],
    ],
    [
      'every two weeks counts Sunday-based weeks from the start',
      series({ freq: 'weekly', interval: 2, count: 3 }, { start: local(2026, 1, 5, 8), end: local(2026, 1, 5, 9) }),
      [local(2026, 1, 5, 8), local(2026, 1, 19, 8), local(2026, 2, 2, 8)],
    ],
    [
      '29 February yearly gives 28 February',
      series({ freq: 'yearly', count: 2 }, { start: local(2028, 2, 29, 9), end: local(2028, 2, 29, 10) }),
      [local(2028, 2, 29, 9), local(2029, 2, 28, 9)],
    ],
    ['an interval below 1 reads as 1', series({ freq: 'daily', interval: 0, count: 2 }), [local(2026, 1, 7, 10), local(2026, 1, 8, 10)]],
  ])('%s', (_name, ev, expected) => {
    expect(starts(expandOccurrences(ev, ...wide))).toEqual(expected);
  });

  it('gives nothing for a window more than 20,000 steps after a daily start', () => {
    const old = series({ freq: 'daily' }, { start: local(1960, 1, 1, 9), end: local(1960, 1, 1, 10) });
    expect(expandOccurrences(old, local(2026, 1, 1), local(2026, 2, 1))).toEqual([]);
    expect(expandOccurrences(old, local(1960, 1, 1), local(1960, 1, 4))).toHaveLength(3);
  });

  it.each([
    ['daily every 3 days', series({ freq: 'daily', interval: 3 })],
    ['weekly every 2 weeks on Sunday and Friday', series({ freq: 'weekly', interval: 2, byWeekday: [0, 5] })],
    ['three-day timed occurrences', series({ freq: 'daily', interval: 2 }, { end: local(2026, 1, 10, 9) })],
    ['all-day weekly of two days', series({ freq: 'weekly' }, { allDay: true, start: local(2026, 1, 7), end: local(2026, 1, 9) })],
    ['daily with an exception and an end day', series({ freq: 'daily', until: '2026-11-30', exceptions: [local(2026, 3, 29, 10)] })],
  ])('a window far into a series (%s) gives what the whole series gives there', (_name, ev) => {
    const all = expandOccurrences(ev, ...wide, 20_000);
    for (const [from, to] of [
      [local(2026, 3, 23), local(2026, 4, 6)],
      [local(2026, 10, 19), local(2026, 10, 26)],
      [local(2026, 1, 9), local(2026, 1, 10)],
    ]) {
      const inside = all.filter((o) => Date.parse(o.start) < Date.parse(to) && Date.parse(o.end) > Date.parse(from));
      expect(expandOccurrences(ev, from, to)).toEqual(inside);
    }
  });

  it('stops at the limit and at the window', () => {
    const daily = series({ freq: 'daily' });
    expect(expandOccurrences(daily, ...wide, 7)).toHaveLength(7);
    const window = expandOccurrences(daily, local(2026, 2, 1), local(2026, 2, 3));
    expect(starts(window)).toEqual([local(2026, 2, 1, 10), local(2026, 2, 2, 10)]);
    expect(window[0]).toEqual({
      id: `ev-1@${local(2026, 2, 1, 10)}`,
      seriesId: 'ev-1',
      start: local(2026, 2, 1, 10),
      end: local(2026, 2, 1, 11),
      recurrent: true,
    });
  });

  it('an all-day day overlaps its own day only; a zero-length event needs a start strictly inside', () => {
    const day = event({ allDay: true, start: local(2026, 3, 10), end: local(2026, 3, 11) });
    expect(expandOccurrences(day, local(2026, 3, 10), local(2026, 3, 11))).toHaveLength(1);
    expect(expandOccurrences(day, local(2026, 3, 11), local(2026, 3, 12))).toHaveLength(0);
    const point = event({ start: local(2026, 3, 10, 12), end: local(2026, 3, 10, 12) });
    expect(expandOccurrences(point, local(2026, 3, 10, 12), local(2026, 3, 10, 13))).toHaveLength(0);
    expect(expandOccurrences(point, local(2026, 3, 10, 11), local(2026, 3, 10, 13))).toHaveLength(1);
  });

  it.each([
    ['made on the change day', local(2026, 3, 29), local(2026, 3, 30), [local(2026, 3, 30), local(2026, 4, 6), local(2026, 4, 13)]],
    ['crossing the change', local(2026, 3, 22), local(2026, 3, 23), [local(2026, 3, 23), local(2026, 3, 30), local(2026, 4, 6)]],
    ['of two days across the autumn change', local(2026, 10, 24), local(2026, 10, 26), [local(2026, 10, 26), local(2026, 11, 2), local(2026, 11, 9)]],
  ])('an all-day series %s ends on local midnight', (_name, start, end, ends) => {
    const weekly = series({ freq: 'weekly', count: 3 }, { allDay: true, start, end });
    expect(expandOccurrences(weekly, ...wide).map((o) => o.end)).toEqual(ends);
  });
});

describe('taking occurrences out', () => {
  it('skipOccurrence adds the start once; without a series the same event', () => {
    const s = series({ freq: 'daily' });
    const once = skipOccurrence(s, local(2026, 1, 8, 10));
    expect(once.recurrence?.exceptions).toEqual([local(2026, 1, 8, 10)]);
    expect(skipOccurrence(once, local(2026, 1, 8, 10))).toBe(once);
    const single = event();
    expect(skipOccurrence(single, single.start)).toBe(single);
  });

  it('detachSeries drops the recurrence only', () => {
    const s = series({ freq: 'daily' });
    const { recurrence: _r, ...rest } = s;
    expect(detachSeries(s)).toEqual(rest);
  });
});

describe('expandOccurrences in a zone with changes of clocks', () => {
  const zoneBefore = process.env.TZ;
  afterEach(() => {
    if (zoneBefore === undefined) delete process.env.TZ;
    else process.env.TZ = zoneBefore;
  });

  it('a daily 02:30 (missing on the spring change day) and a weekly 00:00 series match local dates', () => {
    process.env.TZ = 'Europe/Madrid';
    const daily = series({ freq: 'daily' }, { start: local(2026, 3, 26, 2, 30), end: local(2026, 3, 26, 3) });
    const weekly = series({ freq: 'weekly', byWeekday: [0, 3] }, { id: 'ev-2', start: local(2026, 3, 1), end: local(2026, 3, 1, 1) });
    const from = local(2026, 3, 25);
    const to = local(2026, 4, 2);
    expect(starts(expandOccurrences(daily, from, to))).toEqual(
      [26, 27, 28, 29, 30, 31].map((d) => new Date(2026, 2, d, 2, 30).toISOString()).concat(new Date(2026, 3, 1, 2, 30).toISOString()),
    );
    expect(starts(expandOccurrences(weekly, from, to))).toEqual([local(2026, 3, 25), local(2026, 3, 29), local(2026, 4, 1)]);
  });
});
