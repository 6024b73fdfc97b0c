import { describe, expect, it } from 'vitest';
import { dateName, type DateNameKind } from './dateNames';

const OPTIONS: Record<DateNameKind, Intl.DateTimeFormatOptions> = {
  longDay: { weekday: 'long', day: 'numeric', month: 'long' },
  shortDay: { weekday: 'short', day: 'numeric' },
  weekday: { weekday: 'short' },
  fullDay: { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' },
  monthYear: { month: 'long', year: 'numeric' },
  month: { month: 'long' },
};

describe('calendar date names', () => {
  const dates = [new Date(2026, 2, 18), new Date(2026, 11, 31, 23, 59), new Date(2024, 1, 29)];
  it.each(Object.keys(OPTIONS) as DateNameKind[])('%s reads as toLocaleDateString does, in each language and again from the kept formatter', (kind) => {
    for (const language of ['es', 'en', 'es', 'en'])
      for (const d of dates) expect(dateName(d, language, kind)).toBe(d.toLocaleDateString(language, OPTIONS[kind]));
  });
  it('keeps languages apart', () => {
    expect([dateName(dates[0], 'es', 'month'), dateName(dates[0], 'en', 'month')]).toEqual(['marzo', 'March']);
  });
});
