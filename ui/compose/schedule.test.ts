import { describe, expect, it } from 'vitest';
import { clampFloating } from './floating';
import { inOneHour, localInputValue, nextMondayAt9, scheduleWarning, tomorrowAt8 } from './schedule';

describe('schedule presets and warnings', () => {
  it.each([
    ['a Wednesday', new Date(2026, 2, 18, 10, 30), '2026-03-18T11:30', '2026-03-19T08:00', '2026-03-23T09:00'],
    ['a Monday, a week ahead', new Date(2026, 2, 16, 7, 0), '2026-03-16T08:00', '2026-03-17T08:00', '2026-03-23T09:00'],
    ["a Sunday night at the month's end", new Date(2026, 2, 29, 23, 30), '2026-03-30T00:30', '2026-03-30T08:00', '2026-03-30T09:00'],
  ])('from %s', (_n, now, hour, tomorrow, monday) => {
    expect([inOneHour(now), tomorrowAt8(now), nextMondayAt9(now)].map(localInputValue)).toEqual([hour, tomorrow, monday]);
  });

  it('warns below a minute ahead first, then outside 08 to 19 hours', () => {
    const now = new Date(2026, 2, 18, 18, 59, 30);
    expect(scheduleWarning(new Date(now.getTime() + 59_000), now)).toBe('past');
    expect(scheduleWarning(new Date(2026, 2, 18, 19, 0, 31), now)).toBe('after-hours');
    expect(scheduleWarning(new Date(2026, 2, 19, 7, 59), now)).toBe('after-hours');
    expect(scheduleWarning(new Date(2026, 2, 19, 8, 0), now)).toBeNull();
    expect(scheduleWarning(new Date('nope'), now)).toBe('past');
  });
});

describe("the floating panel's place", () => {
  it.each([
    [
      { x: -40, y: -5 },
      { x: 0, y: 0 },
    ],
    [
      { x: 1400, y: 880 },
      { x: 1440 - 96, y: 900 - 96 },
    ],
    [
      { x: 300, y: 200 },
      { x: 300, y: 200 },
    ],
  ])('keeps %o inside the page as %o', (at, expected) => {
    expect(clampFloating(at, { width: 600, height: 680 }, { width: 1440, height: 900 })).toEqual(expected);
  });

  it('keeps all of a panel smaller than 96 px in sight', () => {
    expect(clampFloating({ x: 2000, y: 2000 }, { width: 50, height: 40 }, { width: 800, height: 600 })).toEqual({ x: 750, y: 560 });
  });
});
