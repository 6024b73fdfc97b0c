// One queue per window: each country and year is asked once at a time, one after the other.
import type { Holiday } from '../../model/holidays';
import { fetchPublicHolidays, readHolidayCache, writeHolidayCache } from './service';

type Fetch = (code: string, year: number) => Promise<Holiday[]>;
const pairKey = (code: string, year: number) => `${code}.${year}`;

export function normaliseRequest(countries: readonly string[], years: readonly number[]) {
  const codes = [...new Set(countries.map((c) => c.trim().toUpperCase()).filter(Boolean))].sort();
  const ys = [...new Set(years.filter((y) => Number.isFinite(y)))].sort((a, b) => a - b);
  return { codes, years: ys };
}

export interface HolidayLoader {
  /** The cached lists of the pairs, asking for the missing ones; `onChange` runs when one arrives or the queue empties. */
  request(countries: readonly string[], years: readonly number[]): void;
  lists(countries: readonly string[], years: readonly number[]): Holiday[];
  pending(): boolean;
  subscribe(listener: () => void): () => void;
}

export function createHolidayLoader(fetcher: Fetch = (code, year) => fetchPublicHolidays(code, year)): HolidayLoader {
  const running = new Set<string>();
  const queue: [string, number][] = [];
  const listeners = new Set<() => void>();
  let draining = false;
  const notify = () => listeners.forEach((l) => l());

  async function drain() {
    if (draining) return;
    draining = true;
    while (queue.length > 0) {
      const [code, year] = queue.shift()!;
      try {
        const list = await fetcher(code, year);
        writeHolidayCache(code, year, list);
      } catch {
        // dropped: asked again the next time the view needs it
      } finally {
        running.delete(pairKey(code, year));
        notify();
      }
    }
    draining = false;
    notify();
  }

  return {
    request(countries, years) {
      const { codes, years: ys } = normaliseRequest(countries, years);
      let queued = false;
      for (const code of codes)
        for (const year of ys) {
          if (readHolidayCache(code, year) || running.has(pairKey(code, year))) continue;
          running.add(pairKey(code, year));
          queue.push([code, year]);
          queued = true;
        }
      if (queued) {
        notify();
        void drain();
      }
    },
    lists(countries, years) {
      const { codes, years: ys } = normaliseRequest(countries, years);
      return codes.flatMap((code) => ys.flatMap((year) => readHolidayCache(code, year) ?? []));
    },
    pending: () => running.size > 0,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const holidayLoader = createHolidayLoader();
