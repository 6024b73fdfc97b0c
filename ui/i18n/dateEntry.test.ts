import { afterEach, describe, expect, it } from 'vitest';
import { setDateFormat } from './dates';
import { monthGrid, readTypedDate, readTypedTime } from './dateEntry';

afterEach(() => setDateFormat('locale'));

describe('a typed time', () => {
  it.each([
    ['15', '15:00'],
    ['1', '01:00'],
    ['15:30', '15:30'],
    ['9:05', '09:05'],
    ['930', '09:30'],
    ['1530', '15:30'],
    ['15.30', '15:30'],
    ['15h30', '15:30'],
    ['15:', '15:00'],
    [' 07:45 ', '07:45'],
    ['24', null],
    ['12:60', null],
    ['quince', null],
    ['', null],
    ['12:300', null],
  ])('%j reads %j', (text, expected) => {
    expect(readTypedTime(text)).toBe(expected);
  });
});

describe('a typed date', () => {
  const today = new Date(2026, 11, 16);
  it.each([
    ['es', 'locale', '5/3/2027', '2027-03-05'],
    ['es', 'locale', '05-03-27', '2027-03-05'],
    ['es', 'locale', '5/3', '2026-03-05'],
    ['en', 'locale', '3/5/2027', '2027-03-05'],
    ['es', 'iso', '2027.3.5', '2027-03-05'],
    ['es', 'dot', '5.3.2027', '2027-03-05'],
    ['en', 'locale', '2027-03-05', '2027-03-05'],
    ['es', 'locale', '29/2/2027', null],
    ['es', 'locale', '29/2/2028', '2028-02-29'],
    ['es', 'locale', '31/4/2027', null],
    ['es', 'locale', '5', null],
    ['es', 'locale', '17122026', '2026-12-17'],
    ['es', 'locale', '171226', '2026-12-17'],
    ['es', 'locale', '1712', '2026-12-17'],
    ['en', 'locale', '12172026', '2026-12-17'],
    ['es', 'iso', '20261217', '2026-12-17'],
    ['es', 'locale', '1712202', null],
    ['es', 'locale', '17/12/2', null],
    ['es', 'locale', '17/12/202', null],
    ['es', 'locale', 'mañana', null],
  ])('in %s with format %s, %j reads %j', (language, format, text, expected) => {
    setDateFormat(format);
    expect(readTypedDate(text, language, today)).toBe(expected);
  });
});

describe("the picker's month grid", () => {
  it.each([
    // March 2026 begins on a Sunday.
    [1, new Date(2026, 1, 23)],
    [0, new Date(2026, 2, 1)],
  ])('with the week starting on day %i begins on %s', (weekStart, first) => {
    const grid = monthGrid(2026, 2, weekStart);
    expect(grid).toHaveLength(42);
    expect(grid[0]!.toDateString()).toBe(first.toDateString());
    expect(grid[0]!.getDay()).toBe(weekStart);
  });
});
