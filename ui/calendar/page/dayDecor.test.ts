import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../../model/settings';
import { holidayCountriesToAsk, weekendTint } from './useDayDecor';

const s = { ...defaultSettings, calendarCountry: 'US', calendarExtraCountries: ['AR'] };

describe('which holiday countries a view asks for', () => {
  it.each([
    ['tint on', { calendarHolidayTint: true, calendarHolidayNames: false }, ['AR', 'US']],
    ['names on', { calendarHolidayTint: false, calendarHolidayNames: true }, ['AR', 'US']],
    ['both off: nothing is asked', { calendarHolidayTint: false, calendarHolidayNames: false }, []],
  ])('%s', (_what, patch, expected) => {
    expect(holidayCountriesToAsk({ ...s, ...patch })).toEqual(expected);
  });
});

describe('weekend tints', () => {
  it('Saturday and Sunday take their own colours only when switched on', () => {
    const on = { ...defaultSettings, calendarSaturdayTint: true, calendarSundayTint: true };
    expect([weekendTint(on, 6), weekendTint(on, 0), weekendTint(on, 3), weekendTint(defaultSettings, 0)]).toEqual(['#b8862b', '#c2703a', null, null]);
  });
});
