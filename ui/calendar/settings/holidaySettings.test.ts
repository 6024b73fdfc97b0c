import { describe, expect, it } from 'vitest';
import type { Holiday } from '../../model/holidays';
import type { ManualHoliday } from '../../model/settings';
import {
  addExtraCountry,
  askedCountries,
  extraCountryChoices,
  holidayIconRows,
  homeCountryPatch,
  markedDayCount,
  removeExtraCountry,
  removeManualHoliday,
  saveManualHoliday,
  setHolidayIcon,
  sortedManualHolidays,
} from './holidaySettings';
import { colourFieldValue, importanceColoursWith, weekStartChoices } from './paperSettings';

const hol = (date: string, name: string, countryCode = 'AR'): Holiday => ({ date, name, localName: name, countryCode });
const own = (id: string, date: string, name: string, countryCode = 'AR'): ManualHoliday => ({ id, date, name, countryCode });

describe('extra countries', () => {
  const extra = ['CL'];
  it.each([
    ['UY', ['CL', 'UY']],
    [' uy ', ['CL', 'UY']],
    ['CL', extra], // already chosen
    ['AR', extra], // the home country
    ['XX', extra], // not a known country
    ['', extra],
  ])('adding %j gives %j', (code, expected) => {
    const next = addExtraCountry(extra, 'AR', code);
    expect(next).toEqual(expected);
    if (expected === extra) expect(next).toBe(extra);
  });

  it('removing keeps the others and returns the same list for a country not in it', () => {
    expect(removeExtraCountry(['CL', 'UY'], 'CL')).toEqual(['UY']);
    const list = ['CL'];
    expect(removeExtraCountry(list, 'UY')).toBe(list);
  });

  it('offers neither the home country nor the chosen ones, sorted in the interface language', () => {
    const codes = extraCountryChoices('AR', ['CL'], 'es').map((c) => c.code);
    expect(codes).toHaveLength(54);
    expect(codes).not.toContain('AR');
    expect(codes).not.toContain('CL');
    expect(codes.slice(0, 3)).toEqual(['DE', 'AU', 'AT']); // Alemania, Australia, Austria
  });

  it('a new home country leaves the extra list', () => {
    expect(homeCountryPatch(['CL', 'UY'], 'CL')).toEqual({ calendarCountry: 'CL', calendarExtraCountries: ['UY'] });
    expect(homeCountryPatch(['CL'], '')).toEqual({ calendarCountry: '', calendarExtraCountries: ['CL'] });
  });
});

describe('the count of marked days', () => {
  it.each([
    [{ calendarCountry: 'AR', calendarHolidayTint: true, calendarHolidayNames: false }, ['AR']],
    [{ calendarCountry: 'AR', calendarHolidayTint: false, calendarHolidayNames: true }, ['AR']],
    [{ calendarCountry: 'AR', calendarHolidayTint: false, calendarHolidayNames: false }, []],
    [{ calendarCountry: '', calendarHolidayTint: true, calendarHolidayNames: true }, []],
  ])('asks the service for %j: %j', (s, asked) => expect(askedCountries(s)).toEqual(asked));

  const byDay = new Map<string, Holiday[]>([
    ['2026-01-01', [hol('2026-01-01', 'Año Nuevo'), hol('2026-01-01', 'New Year', 'CL')]],
    ['2026-05-25', [hol('2026-05-25', 'Revolución de Mayo')]],
    ['2026-06-20', [hol('2026-06-20', 'Bandera'), hol('2026-06-20', 'Bandera (repetido)')]],
    ['2026-09-18', [hol('2026-09-18', 'Fiestas Patrias', 'CL')]],
    ['2026-10-10', [hol('2026-10-10', 'Mi día', 'custom')]],
    ['2025-12-25', [hol('2025-12-25', 'Navidad')]],
  ]);
  it.each([
    ['AR', 2026, 3],
    ['CL', 2026, 2],
    ['AR', 2025, 1],
    ['', 2026, 0],
  ])('%s in %i has %i dates', (code, year, n) => expect(markedDayCount(byDay, year, code)).toBe(n));
});

describe('the user holidays', () => {
  const now = new Date(2026, 2, 1, 12);
  const list = [own('hol-b', '2026-07-09', 'Puente'), own('hol-a', '2026-03-02', 'Gremio', '')];

  it('are listed by date', () => {
    expect(sortedManualHolidays(list).map((h) => h.id)).toEqual(['hol-a', 'hol-b']);
  });

  it('a new one gets an id from the time, the home country, and brings the year up to date', () => {
    const patch = saveManualHoliday(list, { date: '2026-04-01', name: '  Mudanza ' }, 'UY', now);
    expect(patch?.calendarManualYear).toBe(2026);
    expect(patch?.calendarManualHolidays.at(-1)).toEqual({ id: `hol-${now.getTime().toString(36)}`, date: '2026-04-01', name: 'Mudanza', countryCode: 'UY' });
    expect(patch?.calendarManualHolidays.slice(0, 2)).toEqual(list);
  });

  it('two saved in the same millisecond get different ids', () => {
    const first = saveManualHoliday(list, { date: '2026-04-01', name: 'Uno' }, 'AR', now)!;
    const second = saveManualHoliday(first.calendarManualHolidays, { date: '2026-04-02', name: 'Dos' }, 'AR', now)!;
    const ids = second.calendarManualHolidays.map((h) => h.id);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it('an edited one keeps its id and country, only date and name change', () => {
    const patch = saveManualHoliday(list, { id: 'hol-a', date: '2026-03-03', name: 'Gremio textil' }, 'UY', now);
    expect(patch?.calendarManualHolidays).toEqual([list[0], { id: 'hol-a', date: '2026-03-03', name: 'Gremio textil', countryCode: '' }]);
    expect(patch?.calendarManualYear).toBe(2026);
  });

  it.each([
    [{ date: '', name: 'Sin fecha' }],
    [{ date: '2026-13', name: 'Fecha rota' }],
    [{ date: '2026-04-01', name: '   ' }],
    [{ id: 'hol-gone', date: '2026-04-01', name: 'Borrado' }],
  ])('nothing is saved for %j', (draft) => expect(saveManualHoliday(list, draft, 'AR', now)).toBeNull());

  it('removing takes only that one; an unknown id changes nothing', () => {
    expect(removeManualHoliday(list, 'hol-b')).toEqual([list[1]]);
    expect(removeManualHoliday(list, 'hol-x')).toBe(list);
  });
});

describe('holiday icons', () => {
  const publicList = [
    hol('2026-12-25', 'Christmas Day'),
    hol('2026-01-01', 'New Year'),
    hol('2025-12-25', 'Christmas Day'),
    hol('2026-12-08', 'Immaculate Conception', 'CL'),
    hol('2026-12-31', 'New Year'), // a second date of the same key
  ];
  const manual = [own('hol-1', '2026-06-01', 'Mi día', ''), own('hol-2', '2026-02-01', ' ', '')];

  it('one row per key, this year and the home country only, user holidays with a name, by date', () => {
    const rows = holidayIconRows(publicList, manual, 'AR', 2026);
    expect(rows.map((r) => [r.date, r.key])).toEqual([
      ['2026-01-01', 'AR|New Year'],
      ['2026-06-01', 'custom|Mi día'],
      ['2026-12-25', 'AR|Christmas Day'],
    ]);
  });

  it('choosing stores the id; clearing stores an empty id; the same choice changes nothing', () => {
    const map = { 'AR|New Year': 'system:Navidad/Tree.svg' };
    expect(setHolidayIcon(map, 'AR|Christmas Day', 'folder:x.svg')).toEqual({ ...map, 'AR|Christmas Day': 'folder:x.svg' });
    expect(setHolidayIcon(map, 'AR|New Year', undefined)).toEqual({ 'AR|New Year': '' });
    expect(setHolidayIcon(map, 'AR|New Year', 'system:Navidad/Tree.svg')).toBe(map);
  });
});

describe('paper and importance', () => {
  it('the week starts are the seven days from Monday, named in the language', () => {
    expect(weekStartChoices('es').map((d) => [d.value, d.label])).toEqual([
      [1, 'lunes'],
      [2, 'martes'],
      [3, 'miércoles'],
      [4, 'jueves'],
      [5, 'viernes'],
      [6, 'sábado'],
      [0, 'domingo'],
    ]);
    expect(weekStartChoices('en').at(-1)).toEqual({ value: 0, label: 'Sunday' });
  });

  it('a colour per level, keeping the others; the same colour returns the same map', () => {
    const colours = { urgent: '#ff0000' };
    expect(importanceColoursWith(colours, 'low', '#00ff00')).toEqual({ urgent: '#ff0000', low: '#00ff00' });
    expect(importanceColoursWith(undefined, 'high', '#000000')).toEqual({ high: '#000000' });
    expect(importanceColoursWith(colours, 'urgent', '#ff0000')).toBe(colours);
  });

  it.each([
    ['#A1B2C3', '#a1b2c3'],
    ['#abc', '#aabbcc'],
    ['#abcd', '#aabbcc'],
    ['#11223344', '#112233'],
    ['red', '#c7362f'],
    [undefined, '#c7362f'],
    ['#12345', '#c7362f'],
  ])('the colour field shows %j as %s', (stored, shown) => expect(colourFieldValue(stored, '#c7362f')).toBe(shown));
});
