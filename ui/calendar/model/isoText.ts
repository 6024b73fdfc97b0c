// The UTC text `toISOString` writes, put together from a day part and a time-of-day part that are
// each made once: a window's occurrences share a few dozen days and a handful of times, and
// `toISOString` itself was the largest cost of unfolding a month on its first draw.
import { DAY_MS } from './localTime';

// years 0000 to 9999: toISOString writes other years with a sign and six digits
const LAST_PLAIN_MS = Date.UTC(10000, 0, 1);
const days = new Map<number, string>();
const times = new Map<number, string>();
const KEPT = 4096;

function kept(cache: Map<number, string>, key: number, make: () => string): string {
  let text = cache.get(key);
  if (text === undefined) {
    if (cache.size >= KEPT) cache.clear();
    cache.set(key, (text = make()));
  }
  return text;
}

/** The same text as `new Date(ms).toISOString()`; like it, throws for an invalid time. */
export function isoText(ms: number): string {
  if (!(ms >= 0 && ms < LAST_PLAIN_MS)) return new Date(ms).toISOString();
  const day = Math.floor(ms / DAY_MS);
  const time = ms - day * DAY_MS;
  return kept(days, day, () => new Date(day * DAY_MS).toISOString().slice(0, 10)) + kept(times, time, () => new Date(time).toISOString().slice(10));
}
