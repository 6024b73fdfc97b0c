// The ISO texts of many instants, as `Date#toISOString` writes them: the date part is made once per
// day and the time part once per time of day, since formatting each instant anew cost more than
// unfolding a busy window's series did.
import { DAY_MS } from './localTime';

/** One per batch of work (one window's occurrences): what it keeps grows with the days and times it meets. */
export class IsoTexts {
  private readonly days = new Map<number, string>();
  private readonly times = new Map<number, string>();

  of(ms: number): string {
    const day = Math.floor(ms / DAY_MS);
    const time = ms - day * DAY_MS;
    const date = this.days.get(day);
    const clock = this.times.get(time);
    if (date !== undefined && clock !== undefined) return date + clock;
    const iso = new Date(ms).toISOString();
    // years past four digits are written with a sign: not split
    if (iso.length !== 24) return iso;
    this.days.set(day, iso.slice(0, 11));
    this.times.set(time, iso.slice(11));
    return iso;
  }
}
