import { describe, expect, it } from 'vitest';
import { expandOccurrences } from '../model/recurrence';
import { event, local, series } from '../model/testEvents';
import type { Event } from '../../model/types';
import { occurrenceTimes } from './occurrenceTimes';
import { occurrencesIn } from './useOccurrences';

const from = new Date(2026, 2, 9);
const to = new Date(2026, 2, 16);

/** What the window must hold: each shown event unfolded on its own, sorted by start. */
const expected = (events: Event[], start = from, end = to) =>
  events
    .filter((e) => e.status !== 'declined')
    .flatMap((e) => expandOccurrences(e, start, end).map((occurrence) => ({ event: e, occurrence })))
    .sort((a, b) => Date.parse(a.occurrence.start) - Date.parse(b.occurrence.start));

const singles: [string, Partial<Event>][] = [
  ['ends as the window starts', { start: local(2026, 3, 8, 23), end: local(2026, 3, 9) }],
  ['ends a minute into the window', { start: local(2026, 3, 8, 23), end: local(2026, 3, 9, 0, 1) }],
  ['starts as the window ends', { start: local(2026, 3, 16), end: local(2026, 3, 16, 1) }],
  ['starts a minute before it ends', { start: local(2026, 3, 15, 23, 59), end: local(2026, 3, 16, 1) }],
  ['inside, written with an offset', { start: '2026-03-12T10:00:00+01:00', end: '2026-03-12T11:00:00+01:00' }],
  ['before, written with an offset', { start: '2026-03-01T10:00:00+01:00', end: '2026-03-01T11:00:00+01:00' }],
  ['inside, written without milliseconds', { start: '2026-03-13T09:00:00Z', end: '2026-03-13T10:00:00Z' }],
  ['spanning the whole window', { start: local(2026, 3, 1), end: local(2026, 3, 30) }],
  ['declined', { start: local(2026, 3, 10, 9), end: local(2026, 3, 10, 10), status: 'declined' }],
  ['all day inside', { allDay: true, start: local(2026, 3, 11), end: local(2026, 3, 12) }],
];

describe('a window of occurrences', () => {
  it('holds what each event unfolded on its own holds, edges and written forms alike', () => {
    const events = [
      ...singles.map(([title, over], i) => event({ id: `s${i}`, title, ...over })),
      series({ freq: 'daily', interval: 2 }, { id: 'daily', start: local(2026, 2, 1, 9), end: local(2026, 2, 1, 10) }),
      series(
        { freq: 'weekly', byWeekday: [1, 3], exceptions: [local(2026, 3, 11, 18)] },
        { id: 'weekly', start: local(2026, 1, 5, 18), end: local(2026, 1, 5, 19) },
      ),
    ];
    const got = occurrencesIn(events, '', from, to);
    expect(got).toEqual(expected(events));
    expect(got.map((i) => i.event.title)).toEqual(
      expect.arrayContaining(['ends a minute into the window', 'inside, written with an offset', 'spanning the whole window']),
    );
    expect(got.map((i) => i.event.title)).not.toEqual(expect.arrayContaining(['ends as the window starts']));
  });

  it('a series changed in a new list unfolds again; an unchanged one gives the same occurrences', () => {
    const weekly = series({ freq: 'weekly', byWeekday: [1] }, { id: 'weekly', start: local(2026, 1, 5, 18), end: local(2026, 1, 5, 19) });
    const daily = series({ freq: 'daily' }, { id: 'daily', start: local(2026, 1, 5, 8), end: local(2026, 1, 5, 9) });
    const first = occurrencesIn([weekly, daily], '', from, to);
    const moved = { ...daily, start: local(2026, 1, 5, 12), end: local(2026, 1, 5, 13) };
    const second = occurrencesIn([weekly, moved], '', from, to);
    expect(second).toEqual(expected([weekly, moved]));
    expect(second.filter((i) => i.event === weekly).map((i) => i.occurrence)).toEqual(first.filter((i) => i.event === weekly).map((i) => i.occurrence));
    expect(second.filter((i) => i.event === moved).map((i) => i.occurrence.start)[0]).toBe(local(2026, 3, 9, 12));
  });

  it.each([
    ['a week', from, to, (i: number) => local(2026, 3, 9 + (i % 7), 8 + (i % 3))],
    // instants too far apart to pack with their index into one number: sorted another way
    ['eight thousand years', new Date(100, 0, 1), new Date(9000, 0, 1), (i: number) => (i % 2 ? '8000-05-01T10:00:00.000Z' : '0200-05-01T10:00:00.000Z')],
  ])("sorts %s by start, equal starts in the events' order, with the instants of each item beside it", (_, start, end, at) => {
    const events = Array.from({ length: 40 }, (_, i) =>
      event({ id: `e${i}`, start: at(39 - i), end: new Date(Date.parse(at(39 - i)) + 3_600_000).toISOString() }),
    );
    const got = occurrencesIn(events, '', start, end);
    expect(got).toHaveLength(40);
    expect(got).toEqual(expected(events, start, end));
    const times = occurrenceTimes(got)!;
    expect([...times.starts]).toEqual(got.map((i) => Date.parse(i.occurrence.start)));
    expect([...times.ends]).toEqual(got.map((i) => Date.parse(i.occurrence.end)));
  });
});
