import { describe, expect, it } from 'vitest';
import { groupByPeriod, railPeriods, type Scale } from './grouping';
import { msg } from '../testing';

// Friday 13 March 2026 to Monday 16 March, one letter a day.
const letters = [16, 15, 14, 13].map((d) => msg({ id: `m${d}`, date: new Date(2026, 2, d, 12).toISOString() }));
const railDays = (scale: Scale, workWeekOnly: boolean) =>
  railPeriods(groupByPeriod(letters, scale, 'es'), scale, workWeekOnly).map((g) => new Date(g.start).getDate());

describe('the rail with "Sólo días laborables en el riel"', () => {
  it.each([
    ['day scale, on: Saturday and Sunday leave the rail', 'day', true, [16, 13]],
    ['day scale, off: every day', 'day', false, [16, 15, 14, 13]],
    ['week scale, on: the weeks stay whole', 'week', true, [16, 9]],
  ] as const)('%s', (_name, scale, on, days) => {
    expect(railDays(scale, on)).toEqual(days);
  });

  it('keeps the same list when nothing is left out', () => {
    const groups = groupByPeriod(letters.slice(0, 1), 'day', 'es');
    expect(railPeriods(groups, 'day', true)).toBe(groups);
  });
});
