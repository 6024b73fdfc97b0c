import { format } from 'date-fns';
import { enUS, es } from 'date-fns/locale';
import { formatPattern } from './patternFormat';

const PATTERNS = [
  'HH:mm',
  'd MMM HH:mm',
  'MMM d HH:mm',
  "EEEE d 'de' MMMM yyyy, HH:mm",
  'EEEE, MMMM d yyyy, HH:mm',
  'EEEE',
  "d 'de' MMMM yyyy",
  'MMMM d, yyyy',
  'MMMM yyyy',
  'd MMM',
  "EEEE d 'de' MMMM",
  'EEEE, MMMM d',
  'MMM',
  'd',
  'EEEEE',
  "dd 'o''clock' ''",
  "'unclosed",
];

// every month and weekday, single and double digits, midnight and the last minute, an early year
const DATES = [
  ...Array.from({ length: 12 }, (_, m) => new Date(2026, m, 1 + m * 2, m * 2, m * 5)),
  new Date(2026, 2, 18, 0, 0),
  new Date(2025, 11, 31, 23, 59),
  new Date(2024, 1, 29, 9, 7),
  new Date(987, 6, 4, 12, 30),
];

describe('formatPattern', () => {
  it.each([
    ['es', es],
    ['en', enUS],
  ] as const)('prints every pattern as date-fns does (%s)', (_, locale) => {
    for (const pattern of PATTERNS)
      for (const date of DATES) expect([pattern, date, formatPattern(date, pattern, locale)]).toEqual([pattern, date, format(date, pattern, { locale })]);
  });

  it('refuses an invalid date and a token it does not know, as date-fns would refuse the date', () => {
    expect(() => formatPattern(new Date('nope'), 'HH:mm', es)).toThrow(RangeError);
    expect(() => formatPattern(new Date(2026, 0, 1), 'yy QQ', es)).toThrow(RangeError);
  });
});
