import { describe, expect, it } from 'vitest';
import {
  checkEventDraft,
  draftOfEvent,
  draftToSeries,
  durationLabel,
  eventFromDraft,
  moveDraftStart,
  newEventDraft,
  setDraftAllDay,
  setRepeat,
  toggleWeekday,
  type EventDraft,
} from './eventDraft';
import type { Event } from './types';

process.env.TZ = 'America/New_York';

// New York changes its clocks on 8 March 2026.
const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);
const draft = (patch: Partial<EventDraft>): EventDraft => ({ ...newEventDraft(at(2026, 3, 5, 9), 'a1', '#123'), title: 'Meeting', ...patch });

describe('a new draft', () => {
  it.each([
    ['midnight becomes 10:00–11:00', at(2026, 3, 5), false, '2026-03-05', '10:00', '11:00'],
    ['09:07 rounds up to 09:15', at(2026, 3, 5, 9, 7), false, '2026-03-05', '09:15', '10:15'],
    ['23:50 rounds into the next day', at(2026, 3, 5, 23, 50), false, '2026-03-06', '00:00', '01:00'],
    ['a kept midnight stays', at(2026, 3, 5), true, '2026-03-05', '00:00', '01:00'],
  ])('%s', (_what, start, keep, date, from, to) => {
    const d = newEventDraft(start, 'a1', 'var(--calendar)', 10, keep);
    expect([d.startDate, d.startTime, d.endTime, d.reminders, d.invite, d.importance]).toEqual([date, from, to, [10], true, 'normal']);
  });
});

describe('checks', () => {
  it.each([
    ['blank title', { title: '  ' }, 'title'],
    ['end equal to start', { startTime: '10:00', endTime: '10:00' }, 'end'],
    ['23:30 to 23:40 is too short', { startTime: '23:30', endTime: '23:40' }, 'short'],
    ['23:30 to 23:45 is fine', { startTime: '23:30', endTime: '23:45' }, null],
    ['a one-day all-day event is fine', { allDay: true, startDate: '2026-03-05', endDate: '2026-03-05' }, null],
    ['an all-day end before the start', { allDay: true, startDate: '2026-03-05', endDate: '2026-03-04' }, 'end'],
    ['until before the start', { recurrence: { freq: 'daily', interval: 1, until: '2026-03-04' } }, 'until'],
    ['until on the start day', { recurrence: { freq: 'daily', interval: 1, until: '2026-03-05' } }, null],
    ['a count of zero', { recurrence: { freq: 'daily', interval: 1, count: 0 } }, 'count'],
  ] as const)('%s', (_what, patch, problem) => {
    expect(checkEventDraft(draft(patch as Partial<EventDraft>))).toBe(problem);
  });
});

describe('storing and reopening', () => {
  it('an all-day event of 5 March ends at local midnight of 6 March and reopens ending on the 5th', () => {
    const e = eventFromDraft(draft({ allDay: true, startDate: '2026-03-05', endDate: '2026-03-05' }));
    expect([e.start, e.end]).toEqual([at(2026, 3, 5).toISOString(), at(2026, 3, 6).toISOString()]);
    const back = draftOfEvent(e);
    expect([back.startDate, back.endDate, back.allDay]).toEqual(['2026-03-05', '2026-03-05', true]);
  });

  it('across the spring change an all-day day ends at the next local midnight', () => {
    const e = eventFromDraft(draft({ allDay: true, startDate: '2026-03-08', endDate: '2026-03-08' }));
    expect(Date.parse(e.end) - Date.parse(e.start)).toBe(23 * 3_600_000);
  });

  it('keeps the existing fields, trims texts and leaves empty ones out', () => {
    const existing = { id: 'ev-1', accountId: 'a9', tint: '#f00', status: 'tentative', icsUid: 'u1', sequence: 3, location: 'old' } as unknown as Event;
    const e = eventFromDraft(draft({ title: '  Lunch ', location: '  ', recurrence: { freq: 'weekly', interval: 0.4, byWeekday: [3, 1, 3] } }), existing);
    expect(e).toMatchObject({
      id: 'ev-1',
      accountId: 'a9',
      tint: '#f00',
      status: 'tentative',
      icsUid: 'u1',
      sequence: 3,
      title: 'Lunch',
      recurrence: { interval: 1, byWeekday: [1, 3] },
    });
    expect('location' in e).toBe(false);
  });

  it('a weekly rule without days takes the weekday of the start; other frequencies drop the days', () => {
    expect(eventFromDraft(draft({ recurrence: { freq: 'weekly', interval: 1, byWeekday: [] } })).recurrence?.byWeekday).toEqual([4]);
    expect(eventFromDraft(draft({ recurrence: { freq: 'daily', interval: 2, byWeekday: [1] } })).recurrence).toEqual({ freq: 'daily', interval: 2 });
  });

  it('editing the whole series from its third occurrence keeps the series on its first date', () => {
    const series = eventFromDraft(draft({ id: 's', startTime: '10:00', endTime: '11:00', recurrence: { freq: 'daily', interval: 1 } }));
    const third = at(2026, 3, 7, 10).toISOString();
    const opened = draftOfEvent(series, { start: third, end: at(2026, 3, 7, 11).toISOString() });
    const moved = draftToSeries({ ...opened, startTime: '12:00', endTime: '13:00' }, series, third);
    expect([moved.startDate, moved.endDate, moved.startTime]).toEqual(['2026-03-05', '2026-03-05', '12:00']);
    // A draft whose start date was changed by hand stays where the user put it.
    expect(draftToSeries({ ...opened, startDate: '2026-03-09' }, series, third).startDate).toBe('2026-03-09');
  });
});

describe('changing fields', () => {
  it('moving the start of a two-hour event to the next day moves the end with it', () => {
    const d = moveDraftStart(draft({ startTime: '22:00', endDate: '2026-03-06', endTime: '00:00' }), '2026-03-06', '22:00');
    expect([d.endDate, d.endTime]).toEqual(['2026-03-07', '00:00']);
  });

  it('an all-day span keeps its days; a broken timed length becomes an hour', () => {
    expect(moveDraftStart(draft({ allDay: true, endDate: '2026-03-07' }), '2026-03-10', '09:00').endDate).toBe('2026-03-12');
    expect(moveDraftStart(draft({ endTime: '08:00' }), '2026-03-05', '14:00').endTime).toBe('15:00');
  });

  it('all-day on pulls an earlier end date up to the start', () => {
    expect(setDraftAllDay(draft({ endDate: '2026-03-01' }), true).endDate).toBe('2026-03-05');
  });

  it('a weekly series cannot lose its last weekday, and days stay sorted', () => {
    const r = setRepeat(draft({}), 'weekly').recurrence!;
    expect(r.byWeekday).toEqual([4]);
    expect(toggleWeekday(r, 4)).toBe(r);
    expect(toggleWeekday(toggleWeekday(r, 1), 4).byWeekday).toEqual([1]);
    expect(toggleWeekday(r, 0).byWeekday).toEqual([0, 4]);
  });

  it.each([
    [0, '0 min'],
    [-5, '0 min'],
    [45, '45 min'],
    [120, '2 h'],
    [95, '1 h 35 min'],
  ])('durationLabel(%s) is %s', (minutes, text) => {
    expect(durationLabel(minutes)).toBe(text);
  });
});
