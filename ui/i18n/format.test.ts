import { afterEach, beforeEach, vi } from 'vitest';
import {
  datePattern,
  formatBytes,
  formatCount,
  formatDay,
  formatFullDateTime,
  formatLongDate,
  formatScaleTitle,
  formatStamp,
  initials,
  isLocaleDateFormat,
  isoDay,
  parseDay,
  prefixSubject,
  relativeTime,
  setDateFormat,
  firstWord,
} from './index';

const NOW = new Date(2026, 2, 18, 10, 30); // Wednesday 18 March 2026

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  setDateFormat('locale');
});
afterEach(() => vi.useRealTimers());

describe('date formats', () => {
  it('fall back to "locale" for the empty text or an unknown value', () => {
    setDateFormat('iso');
    expect(isLocaleDateFormat()).toBe(false);
    setDateFormat('');
    expect(isLocaleDateFormat()).toBe(true);
    setDateFormat('weird');
    expect(isLocaleDateFormat()).toBe(true);
  });

  it.each([
    ['locale', 'es', 'dd/MM/yyyy', 'dd/MM'],
    ['locale', 'en', 'MM/dd/yyyy', 'MM/dd'],
    ['dmy', 'en', 'dd/MM/yyyy', 'dd/MM'],
    ['mdy', 'es', 'MM/dd/yyyy', 'MM/dd'],
    ['iso', 'es', 'yyyy-MM-dd', 'MM-dd'],
    ['dot', 'en', 'dd.MM.yyyy', 'dd.MM'],
  ])('%s in %s uses %s / %s', (format, language, withYear, withoutYear) => {
    setDateFormat(format);
    expect([datePattern(language), datePattern(language, { withYear: false })]).toEqual([withYear, withoutYear]);
  });

  it('parse days at noon and roll over out-of-range days', () => {
    expect(parseDay('2026-01-04')).toEqual(new Date(2026, 0, 4, 12));
    expect(parseDay('2026-02-30')).toEqual(new Date(2026, 2, 2, 12));
    expect(isoDay('2026-02-30')).toBe('2026-03-02');
    expect(isoDay('not a date')).toBe('');
    expect(parseDay('')).toBeNull();
    expect(parseDay('garbage')).toBeNull();
  });

  it('name nearby days and fall back to day and short month', () => {
    expect(formatDay(new Date(2026, 2, 18, 7), 'es')).toBe('Hoy');
    expect(formatDay(new Date(2026, 2, 18, 7), 'en')).toBe('Today');
    expect(formatDay(new Date(2026, 2, 19, 9), 'es')).toBe('Mañana');
    expect(formatDay(new Date(2026, 2, 19, 9), 'en')).toBe('Tomorrow');
    expect(formatDay(new Date(2026, 2, 17, 9), 'en')).toBe('Yesterday');
    expect(formatDay(new Date(2026, 2, 15, 9), 'es')).toBe('domingo');
    expect(formatDay(new Date(2026, 2, 10, 9), 'es')).toBe('10 de mar');
    expect(formatDay(new Date(2026, 2, 10, 9), 'en')).toBe('Mar 10');
    expect(formatDay(new Date(2024, 2, 10, 9), 'en')).toBe('10 Mar 2024');
    setDateFormat('iso');
    expect(formatDay(new Date(2026, 2, 10, 9), 'en')).toBe('2026-03-10');
  });

  it('stamp today with the time and other days with the date', () => {
    expect(formatStamp(new Date(2026, 2, 18, 8, 5), 'es')).toBe('08:05');
    expect(formatStamp(new Date(2026, 2, 10, 8, 5), 'en')).toBe('Mar 10 08:05');
    expect(formatStamp(new Date(2025, 2, 10, 8, 5), 'en')).toBe('Mar 10, 25 08:05');
    setDateFormat('dot');
    expect(formatStamp(new Date(2026, 2, 10, 8, 5), 'es')).toBe('10.03.2026 08:05');
  });

  it('write long dates, weeks and full date-times', () => {
    expect(formatLongDate('2026-03-05', 'es')).toBe('5 de marzo de 2026');
    expect(formatLongDate('2026-03-05', 'en')).toBe('March 5, 2026');
    expect(formatLongDate('nonsense', 'en')).toBe('nonsense');
    expect(formatScaleTitle(new Date(2026, 2, 18), 'week', 'es')).toBe('16 mar – 22 mar');
    expect(formatScaleTitle(new Date(2026, 2, 18), 'month', 'en')).toBe('March 2026');
    expect(formatFullDateTime(new Date(2026, 2, 18, 9, 5), 'es')).toBe('miércoles 18 de marzo, 09:05');
    setDateFormat('mdy');
    expect(formatFullDateTime(new Date(2026, 2, 18, 9, 5), 'es')).toBe('03/18/2026, 09:05');
  });
});

describe('numbers and small texts', () => {
  it('group thousands by language and keep the sign', () => {
    expect(formatCount(1234567, 'es')).toBe('1.234.567');
    expect(formatCount(1234567, 'en')).toBe('1,234,567');
    expect(formatCount(-1234, 'es')).toBe('-1.234');
    expect(formatCount(12, 'es')).toBe('12');
  });

  it('size bytes', () => {
    expect([formatBytes(1023), formatBytes(1024), formatBytes(1048576)]).toEqual(['1023 B', '1 KB', '1.0 MB']);
  });

  // Minutes are rounded first, hours and days from the rounded figure before them.
  it.each([
    [30_000, 'ahora', 'now'],
    [-29_000, 'ahora', 'now'],
    [-36_000, 'hace 1 min', '1 min ago'],
    [-5 * 60_000, 'hace 5 min', '5 min ago'],
    [-59.6 * 60_000, 'hace 1 h', '1h ago'],
    [-3 * 3_600_000, 'hace 3 h', '3h ago'],
    [-50 * 3_600_000, 'hace 2 d', '2d ago'],
    [-3 * 86_400_000, 'hace 3 d', '3d ago'],
  ])('tell a time %i ms away as relative', (ms, es, en) => {
    const at = new Date(NOW.getTime() + ms).toISOString();
    expect([relativeTime(at, 'es'), relativeTime(at, 'en')]).toEqual([es, en]);
  });

  it('build initials and first words', () => {
    expect([initials('   '), initials('ana'), initials('Ana María Paz')]).toEqual(['?', 'AN', 'AP']);
    expect(['Ana María', '  Ana\tMaría ', 'Ana', ''].map(firstWord)).toEqual(['Ana', 'Ana', 'Ana', '']);
  });

  it('prefix subjects once', () => {
    expect(prefixSubject('RE: Fwd: Hola', 'Re')).toBe('Re: Hola');
    expect(prefixSubject('Re:', 'Re')).toBe('Re: Re:');
    expect(prefixSubject('rv : r: Pedido', 'Fwd')).toBe('Fwd: Pedido');
    expect(prefixSubject('Reunión: martes', 'Re')).toBe('Re: Reunión: martes');
  });
});
