import { afterEach, describe, expect, it } from 'vitest';
import { LocalClock } from './localClock';

const zoneBefore = process.env.TZ;
afterEach(() => {
  if (zoneBefore === undefined) delete process.env.TZ;
  else process.env.TZ = zoneBefore;
});

// Times around the usual changes of clocks (01:00–03:00, midnight) and plain ones, with days
// that run past the month as a series' steps do.
const TIMES: [number, number, number][] = [
  [0, 0, 0],
  [0, 30, 0],
  [1, 30, 0],
  [2, 0, 0],
  [2, 30, 0],
  [3, 0, 0],
  [12, 15, 7],
  [23, 59, 59],
];

describe('LocalClock', () => {
  it.each([
    // spring and autumn changes at 02:00 / 03:00
    ['Europe/Madrid', 2025],
    // the clocks moved at midnight (the day started at 01:00)
    ['America/Sao_Paulo', 2018],
    // a change of half an hour
    ['Australia/Lord_Howe', 2026],
    // a day left out of the calendar (30 December 2011)
    ['Pacific/Apia', 2011],
    ['UTC', 2026],
  ])('gives what a local Date gives in %s through %i', (zone, year) => {
    process.env.TZ = zone;
    const clock = new LocalClock();
    const wrong: string[] = [];
    for (let day = 0; day < 366; day++)
      for (const [h, min, s] of TIMES) {
        const expected = new Date(year, 0, 1 + day, h, min, s, 250).getTime();
        const got = clock.at(year, 0, 1 + day, h, min, s, 250);
        if (got !== expected) wrong.push(`${year}-01-${1 + day} ${h}:${min}:${s} → ${got - expected} ms`);
      }
    expect(wrong).toEqual([]);
  });

  it('reads the zone again in a new clock', () => {
    process.env.TZ = 'UTC';
    expect(new LocalClock().at(2026, 6, 1, 12)).toBe(Date.UTC(2026, 6, 1, 12));
    process.env.TZ = 'Europe/Madrid';
    expect(new LocalClock().at(2026, 6, 1, 12)).toBe(Date.UTC(2026, 6, 1, 10));
  });

  it('gives NaN where a Date would be invalid', () => {
    expect(new LocalClock().at(2026, 0, Number.NaN)).toBeNaN();
  });
});
