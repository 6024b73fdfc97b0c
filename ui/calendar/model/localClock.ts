// Local wall-clock times to instants with the zone's offset looked up once per day rather than
// once per time: building a local Date asks the zone database each time, and unfolding a busy
// window of series builds thousands of them.
import { DAY_MS } from './localTime';

/**
 * The offset (ms, instant = wall + offset) that holds for the whole local day `day` (days since
 * 1970-01-01 of the wall clock), or null when the clocks change on it or next to it, where only
 * the zone database itself can say.
 */
function steadyOffset(day: number): number | null {
  const date = new Date(day * DAY_MS);
  const y = date.getUTCFullYear();
  const m = date.getUTCMonth();
  const d = date.getUTCDate();
  const start = new Date(y, m, d).getTime();
  const offset = new Date(start).getTimezoneOffset() * 60_000;
  if (start !== day * DAY_MS + offset) return null;
  if (new Date(start - 1).getTimezoneOffset() * 60_000 !== offset) return null;
  if (new Date(new Date(y, m, d + 1).getTime()).getTimezoneOffset() * 60_000 !== offset) return null;
  return offset;
}

/** One per batch of work: the zone's rules are read when the batch starts, not cached for the page's life. */
export class LocalClock {
  private readonly offsets = new Map<number, number | null>();

  /** `new Date(y, m, d, h, min, s, ms).getTime()`, fields overflowing as they do there. */
  at(y: number, m: number, d: number, h = 0, min = 0, s = 0, ms = 0): number {
    const wall = Date.UTC(y, m, d, h, min, s, ms);
    const day = Math.floor(wall / DAY_MS);
    let offset = this.offsets.get(day);
    if (offset === undefined) this.offsets.set(day, (offset = Number.isFinite(wall) ? steadyOffset(day) : null));
    return offset === null ? new Date(y, m, d, h, min, s, ms).getTime() : wall + offset;
  }
}
