import { describe, expect, it } from 'vitest';
import { IsoTexts } from './isoText';

describe('IsoTexts', () => {
  it('writes what toISOString writes, parts met before reused in new pairings', () => {
    const texts = new IsoTexts();
    const instants = [
      Date.UTC(2026, 2, 29, 0, 0, 0, 0),
      Date.UTC(2026, 2, 29, 23, 59, 59, 999),
      Date.UTC(2026, 2, 30, 0, 0, 0, 0),
      // day and time each met above, together for the first time
      Date.UTC(2026, 2, 30, 23, 59, 59, 999),
      Date.UTC(1969, 11, 31, 23, 30),
      Date.UTC(1970, 0, 1, 0, 0, 0, 1),
      0,
      -1,
      Date.UTC(9999, 11, 31, 23, 59, 59, 999),
      Date.UTC(10000, 0, 1),
      Date.UTC(-1, 0, 1, 12),
    ];
    // each instant twice: once formatted, once from what was kept
    for (const ms of [...instants, ...instants]) expect(texts.of(ms)).toBe(new Date(ms).toISOString());
  });

  it('throws on an invalid instant as a Date does', () => {
    expect(() => new IsoTexts().of(Number.NaN)).toThrow(RangeError);
  });
});
