// The public-holidays service, asked by the page itself, and its never-expiring cache in web storage.
import { shellWindow } from '../../bridge/globals';
import { countryOfCode } from '../../model/holidayCountries';
import { holidaysOfAnswer, type Holiday } from '../../model/holidays';
import { webStorage } from '../../shared/webStorage';

const FALLBACK_ORIGIN = 'https://date.nager.at';

/** The service's origin: the shell hands over its build setting; a test page may set its own. */
export function holidaysOrigin(): string {
  const w = shellWindow() as { __PELMORA__?: { holidays?: string }; __PELMORA_HOLIDAYS__?: string } | undefined;
  return w?.__PELMORA__?.holidays || w?.__PELMORA_HOLIDAYS__ || FALLBACK_ORIGIN;
}

export class HolidayRequestError extends Error {}

export async function fetchPublicHolidays(code: string, year: number, fetcher: typeof fetch = fetch, origin = holidaysOrigin()): Promise<Holiday[]> {
  // Only a code of the table ever goes into the address.
  const country = countryOfCode(code);
  if (!country || !Number.isInteger(year) || year < 1 || year > 9999) throw new HolidayRequestError('holidays: unknown country or year');
  const response = await fetcher(`${origin}/api/v3/PublicHolidays/${year}/${country.code}`, { headers: { accept: 'application/json' } });
  if (response.status === 404) return [];
  if (!response.ok) throw new HolidayRequestError(`holidays ${response.status}`);
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  return holidaysOfAnswer(body, country.code);
}

const cacheKey = (code: string, year: number) => `pelmora.holidays.v1.${code.trim().toUpperCase()}.${year}`;

export function readHolidayCache(code: string, year: number): Holiday[] | null {
  try {
    const raw = webStorage()?.getItem(cacheKey(code, year));
    if (!raw) return null;
    const entry = JSON.parse(raw) as { list?: unknown };
    return Array.isArray(entry?.list) ? (entry.list as Holiday[]) : null;
  } catch {
    return null;
  }
}

export function writeHolidayCache(code: string, year: number, list: Holiday[], now = Date.now()): void {
  try {
    webStorage()?.setItem(cacheKey(code, year), JSON.stringify({ at: now, list }));
  } catch {
    // a full storage only costs asking again
  }
}
