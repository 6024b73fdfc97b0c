import { describe, expect, it } from 'vitest';
import { isoText } from './isoText';

describe('the UTC text of an instant', () => {
  it.each([
    ['the epoch', 0],
    ['a time with milliseconds', Date.UTC(2026, 2, 18, 9, 30, 15, 7)],
    ['the spring change in Madrid', Date.UTC(2026, 2, 29, 1, 0)],
    ['the last moment of a day', Date.UTC(2026, 11, 31, 23, 59, 59, 999)],
    ['the last moment of year 9999', Date.UTC(10000, 0, 1) - 1],
    ['year 10000, written with a sign', Date.UTC(10000, 0, 1)],
    ['before 1970', Date.UTC(1969, 6, 20, 20, 17)],
    ['before year 0', Date.UTC(-1, 0, 1)],
  ])('%s reads as toISOString writes it', (_, ms) => {
    expect(isoText(ms)).toBe(new Date(ms).toISOString());
    // a second time from the kept parts
    expect(isoText(ms)).toBe(new Date(ms).toISOString());
  });

  it('stays right across more days and times than it keeps', () => {
    for (let i = 0; i < 5000; i++) {
      const ms = Date.UTC(2020, 0, 1) + i * 86_400_000 + ((i * 7919) % 86_400_000);
      expect(isoText(ms)).toBe(new Date(ms).toISOString());
    }
  });

  it('throws for an invalid time, as toISOString does', () => {
    expect(() => isoText(NaN)).toThrow(RangeError);
  });
});
