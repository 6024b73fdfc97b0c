import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { monthGridDays, viewWindow, type CalendarMode } from '../../model/calendarLayout';
import type { Event } from '../../model/types';
import { occurrencesIn } from '../page/useOccurrences';
import { buildOccurrenceIndex, occurrenceIndex, occurrencesOfIndex } from './occurrenceIndex';
import { event, local, series } from './testEvents';

/** A small calendar with what makes windows hard: clock changes, all-day and overnight events, edges at midnight. */
function calendar(): Event[] {
  return [
    event({ id: 'plain', start: local(2026, 3, 18, 10), end: local(2026, 3, 18, 11) }),
    // the same start as 'plain', later in the list: it stays after it
    event({ id: 'same-start', start: local(2026, 3, 18, 10), end: local(2026, 3, 18, 10, 30) }),
    event({ id: 'overnight', start: local(2026, 3, 22, 22), end: local(2026, 3, 23, 2) }),
    event({ id: 'midnight-zero', start: local(2026, 3, 23), end: local(2026, 3, 23) }),
    event({ id: 'ends-at-midnight', start: local(2026, 3, 22, 23), end: local(2026, 3, 23) }),
    event({ id: 'allday', allDay: true, start: local(2026, 3, 28), end: local(2026, 3, 31) }),
    event({ id: 'allday-odd-end', allDay: true, start: local(2026, 10, 24), end: local(2026, 10, 25, 6) }),
    event({ id: 'long', start: local(2026, 1, 10, 9), end: local(2026, 6, 1, 9) }),
    event({ id: 'declined', status: 'declined', start: local(2026, 3, 18, 12), end: local(2026, 3, 18, 13) }),
    event({ id: 'other-account', accountId: 'acc-2', start: local(2026, 3, 19, 12), end: local(2026, 3, 19, 13) }),
    event({ id: 'unreadable', start: 'soon', end: 'later' }),
    series({ freq: 'daily' }, { id: 'daily-over-march-change', start: local(2026, 3, 1, 9), end: local(2026, 3, 1, 10) }),
    series({ freq: 'daily', interval: 2 }, { id: 'overnight-series', start: local(2026, 3, 2, 23), end: local(2026, 3, 3, 1) }),
    series({ freq: 'weekly', byWeekday: [0, 1, 3] }, { id: 'weekly', start: local(2026, 2, 1, 8), end: local(2026, 2, 1, 9) }),
    series(
      { freq: 'weekly', byWeekday: [6], count: 6, exceptions: [local(2026, 3, 21, 7)] },
      { id: 'counted', start: local(2026, 3, 7, 7), end: local(2026, 3, 7, 8) },
    ),
    series({ freq: 'monthly', until: '2026-12-31' }, { id: 'monthly-31', start: local(2026, 1, 31, 18), end: local(2026, 1, 31, 19) }),
    series({ freq: 'yearly' }, { id: 'birthday', allDay: true, start: local(2020, 10, 25), end: local(2020, 10, 26) }),
    series({ freq: 'daily', count: 3 }, { id: 'late-series', allDay: true, start: local(2026, 10, 23), end: local(2026, 10, 24) }),
  ];
}

const windows: [string, Date, Date][] = [];
const at = (mode: CalendarMode, anchor: Date, weekStart = 1) => viewWindow(mode, anchor, anchor, weekStart, anchor);

describe.each(['Europe/Madrid', 'America/New_York', 'Australia/Sydney'])('the week index in %s', (zone) => {
  const before = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = zone;
  });
  afterAll(() => {
    process.env.TZ = before;
  });

  it('finds the same occurrences in the same order as looking at every event, for every kind of window', () => {
    const events = calendar();
    windows.length = 0;
    for (const anchor of [new Date(2026, 2, 18), new Date(2026, 2, 29), new Date(2026, 9, 25), new Date(2026, 0, 31), new Date(2026, 11, 31)]) {
      for (const mode of ['day', 'week', 'month', 'year', 'agenda'] as const) {
        const w = at(mode, anchor);
        windows.push([`${mode} ${anchor.toDateString()}`, w.from, w.to]);
      }
      const sunday = at('week', anchor, 0);
      windows.push([`week from Sunday ${anchor.toDateString()}`, sunday.from, sunday.to]);
    }
    // windows that do not start or end at midnight
    windows.push(['from 10:15 to 22:00 the next day', new Date(2026, 2, 18, 10, 15), new Date(2026, 2, 19, 22)]);
    windows.push(['the last minute of a Sunday', new Date(2026, 2, 22, 23, 59), new Date(2026, 2, 23)]);
    windows.push(['a month grid starting on Sunday', monthGridDays(new Date(2026, 2, 1), 0)[0], new Date(2026, 3, 12)]);
    // weeks from a Monday's midnight, from an odd moment, and from the first window's start
    const bases = [new Date(2026, 2, 23).getTime(), 1_234_567_891, windows[0][1].getTime()];
    for (const base of bases)
      for (const accountId of ['', 'acc-1', 'acc-2']) {
        const index = buildOccurrenceIndex(events, accountId, base);
        for (const [name, from, to] of windows) {
          const expected = occurrencesIn(events, accountId, from, to);
          expect(occurrencesOfIndex(index, from, to), `${name}, account '${accountId}', base ${base}`).toEqual(expected);
        }
      }
  });

  it('the windows it answers hold the hard cases, on the edges of its weeks: the table above checks them', () => {
    const index = buildOccurrenceIndex(calendar(), '', new Date(2026, 2, 23).getTime());
    const ids = (w: { from: Date; to: Date }) => occurrencesOfIndex(index, w.from, w.to).map((i) => i.occurrence.seriesId);
    // the week from Monday 23 March 2026: its first moment is where the index's weeks meet
    const week = ids(at('week', new Date(2026, 2, 23)));
    for (const id of ['overnight', 'allday', 'long', 'daily-over-march-change', 'overnight-series', 'weekly', 'counted']) expect(week, id).toContain(id);
    // nothing of them falls inside the week: ending at its first moment, or lasting no time at it
    expect(week).not.toContain('ends-at-midnight');
    expect(week).not.toContain('midnight-zero');
    const month = ids(at('month', new Date(2026, 2, 18)));
    for (const id of ['ends-at-midnight', 'midnight-zero', 'same-start', 'monthly-31']) expect(month, id).toContain(id);
    expect(month).not.toContain('declined');
  });
});

describe('the index kept per list of events', () => {
  it('is built once per list and account, and a week unfolded once serves every window over it', () => {
    const events = calendar();
    const month = at('month', new Date(2026, 2, 18));
    const index = occurrenceIndex(events, '', month.from.getTime());
    expect(occurrenceIndex(events, '', 0)).toBe(index);
    expect(occurrenceIndex(events, 'acc-1', 0)).not.toBe(index);
    expect(occurrenceIndex([...events], '', 0)).not.toBe(index);
    const inMonth = occurrencesOfIndex(index, month.from, month.to);
    const weeks = index.weeks.size;
    const week = at('week', new Date(2026, 2, 18));
    const inWeek = occurrencesOfIndex(index, week.from, week.to);
    // the week's items are the very ones of the month: nothing was unfolded again
    expect(index.weeks.size).toBe(weeks);
    for (const item of inWeek) expect(inMonth).toContain(item);
  });
});
