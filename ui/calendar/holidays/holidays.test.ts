// @vitest-environment jsdom
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { findCountry } from '../../model/holidayCountries';
import { moveHolidaysToYear, needsRollover, requestedCountries, filterDayHolidays, type Holiday } from '../../model/holidays';
import { holidayCountries } from '../../model/holidayCountries';
import { createHolidayLoader } from './loader';
import { fetchPublicHolidays, readHolidayCache } from './service';

// A loopback stand-in for the holiday service: answers by the path, counts what it was asked.
const asked: string[] = [];
const answers = new Map<string, { status: number; body: string }>();
let server: Server;
let origin = '';

beforeAll(async () => {
  server = createServer((req, res) => {
    asked.push(`${req.url} ${req.headers.accept}`);
    const a = answers.get(req.url ?? '') ?? { status: 404, body: '' };
    res.writeHead(a.status, { 'content-type': 'application/json' });
    res.end(a.body);
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((done) => server.close(() => done())));
beforeEach(() => {
  asked.length = 0;
  answers.clear();
  localStorage.clear();
});

const fetchHere = (code: string, year: number) => fetchPublicHolidays(code, year, fetch, origin);

function settle(loader: ReturnType<typeof createHolidayLoader>): Promise<void> {
  return new Promise((done) => {
    if (!loader.pending()) return done();
    const stop = loader.subscribe(() => {
      if (!loader.pending()) {
        stop();
        done();
      }
    });
  });
}

describe('the holiday service', () => {
  it('asks the path with the upper-case code, keeps the first ten characters of a date and sorts', async () => {
    answers.set('/api/v3/PublicHolidays/2026/AR', {
      status: 200,
      body: JSON.stringify([
        { date: '2026-12-25T00:00:00', localName: 'Navidad', name: 'Christmas Day', countryCode: 'AR' },
        { date: '2026-05-01', name: 'Labour Day' },
        { date: 'someday', name: 'Broken' },
      ]),
    });
    const list = await fetchHere(' ar ', 2026);
    expect(asked).toEqual(['/api/v3/PublicHolidays/2026/AR application/json']);
    expect(list).toEqual([
      { date: '2026-05-01', localName: 'Labour Day', name: 'Labour Day', countryCode: 'AR' },
      { date: '2026-12-25', localName: 'Navidad', name: 'Christmas Day', countryCode: 'AR' },
    ]);
  });

  it.each([
    ['a code outside the table', 'XX'],
    ['a path smuggled in the code', '../../admin?x=AR'],
  ])('refuses %s without asking', async (_what, code) => {
    await expect(fetchHere(code, 2026)).rejects.toThrow();
    expect(asked).toEqual([]);
  });

  it('caches a 404 as an empty list and does not ask again', async () => {
    const loader = createHolidayLoader(fetchHere);
    loader.request(['KE'], [2026]);
    await settle(loader);
    expect(readHolidayCache('KE', 2026)).toEqual([]);
    loader.request(['KE'], [2026]);
    await settle(loader);
    expect(asked).toHaveLength(1);
  });

  it('does not cache a 500 and asks again the next time', async () => {
    answers.set('/api/v3/PublicHolidays/2026/ES', { status: 500, body: 'oops' });
    const loader = createHolidayLoader(fetchHere);
    loader.request(['ES'], [2026]);
    await settle(loader);
    expect(readHolidayCache('ES', 2026)).toBeNull();
    loader.request(['ES'], [2026]);
    await settle(loader);
    expect(asked).toHaveLength(2);
  });

  it('asks each missing pair once, in country and year order, and reads them back', async () => {
    answers.set('/api/v3/PublicHolidays/2026/US', { status: 200, body: JSON.stringify([{ date: '2026-07-04', name: 'Independence Day' }]) });
    const loader = createHolidayLoader(fetchHere);
    loader.request(['us', 'AR', 'US '], [2027, 2026, 2026, Number.NaN]);
    loader.request(['US'], [2026]);
    await settle(loader);
    expect(asked.map((a) => a.split(' ')[0])).toEqual([
      '/api/v3/PublicHolidays/2026/AR',
      '/api/v3/PublicHolidays/2027/AR',
      '/api/v3/PublicHolidays/2026/US',
      '/api/v3/PublicHolidays/2027/US',
    ]);
    expect(loader.lists(['US'], [2026]).map((h) => h.countryCode)).toEqual(['US']);
  });
});

describe('which countries are asked', () => {
  const order = holidayCountries.map((c) => c.code);
  it.each([
    ['home and extra in table order, once', 'US', ['AR', 'us'], '', ['AR', 'US']],
    ['a filter on a chosen country keeps it alone', 'US', ['AR'], 'ar', ['AR']],
    ['a filter on a country no longer chosen shows all', 'US', ['AR'], 'ES', ['AR', 'US']],
    ['nothing chosen', '', [], '', []],
  ])('%s', (_what, own, extra, filter, expected) => {
    expect(requestedCountries(order, own, extra, filter)).toEqual(expected);
  });

  it('a filtered day keeps the filtered country and the user holidays', () => {
    const day: Holiday[] = [
      { date: '2026-01-01', localName: 'A', name: 'A', countryCode: 'AR' },
      { date: '2026-01-01', localName: 'U', name: 'U', countryCode: 'US' },
      { date: '2026-01-01', localName: 'Mine', name: 'Mine', countryCode: 'custom' },
    ];
    expect(filterDayHolidays(day, 'US', ['AR', 'US']).map((h) => h.name)).toEqual(['U', 'Mine']);
    expect(filterDayHolidays(day, 'ES', ['AR', 'US'])).toHaveLength(3);
  });
});

describe('findCountry', () => {
  it.each([
    ['EE. UU.', 'US'],
    ['mexico', 'MX'],
    ['Springfield, USA', 'US'],
    ['  españa ', 'ES'],
    ['Córdoba, Argentina', 'AR'],
    ['Österreich', 'AT'],
    ['gb', 'GB'],
    ['Atlantis', undefined],
    ['Paris, Atlantis', undefined],
  ])('%s gives %s', (text, code) => {
    expect(findCountry(text)?.code).toBe(code);
  });

  it('every code, name and alias in the table, in any case and with any accents, finds its country', () => {
    const shout = (text: string) => text.toUpperCase();
    const plain = (text: string) => text.normalize('NFD').replace(/\p{M}/gu, '');
    let names = 0;
    for (const country of holidayCountries) {
      for (const name of [country.code, country.es, country.en, ...(country.aliases ?? [])]) {
        for (const form of [name, shout(name), plain(name), ` ${name}.`]) expect(findCountry(form)?.code, form).toBe(country.code);
        names++;
      }
    }
    expect(names).toBeGreaterThan(3 * holidayCountries.length);
  });

  it('the table holds the 56 countries once each', () => {
    expect(new Set(holidayCountries.map((c) => c.code)).size).toBe(56);
  });
});

describe('the turn of the year', () => {
  const list = [
    { id: 'hol-1', date: '2024-02-29', name: 'Leap', countryCode: 'AR' },
    { id: 'hol-2', date: '2025-07-09', name: 'Kept', countryCode: '' },
  ];
  it('moves 29 February to 28 February of the new year and leaves this year alone', () => {
    expect(moveHolidaysToYear(list, 2025).map((h) => h.date)).toEqual(['2025-02-28', '2025-07-09']);
  });
  it('asks only when the year advanced and older holidays exist', () => {
    expect(needsRollover(list, 2024, 2025)).toBe(true);
    expect(needsRollover(list, 2025, 2025)).toBe(false);
    expect(needsRollover(list.slice(1), undefined, 2025)).toBe(false);
  });
});
