import { describe, expect, it } from 'vitest';
import { importanceColor, weekStartOf } from './importance';

describe('importance colours and the week start', () => {
  it.each([
    [{}, 'high', '#b8862b'],
    [{}, undefined, '#1f9e8f'],
    [{}, 'bogus', '#1f9e8f'],
    [{ calendarImportanceColors: { urgent: '#ABCDEF' } }, 'urgent', '#ABCDEF'],
    [{ calendarImportanceColors: { urgent: 'red' } }, 'urgent', '#c7362f'],
    [{ calendarImportanceColors: { low: '#123' } }, 'low', '#123'],
  ])('%j %s → %s', (settings, level, colour) => {
    expect(importanceColor(settings, level)).toBe(colour);
  });

  it.each([
    [0, 0],
    [6, 6],
    [7, 1],
    [2.5, 1],
    [undefined, 1],
  ])('%s reads as %s', (value, start) => {
    expect(weekStartOf({ calendarWeekStart: value })).toBe(start);
  });
});
