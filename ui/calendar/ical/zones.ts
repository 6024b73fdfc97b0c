// Wall-clock times of a named zone as instants: the platform's zone database first, then the
// Windows names, then the VTIMEZONE the file itself carries, else the computer's own clock.
import ICAL from 'ical.js';
import { windowsZones } from './windowsZones';

export interface WallClock {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
}

const formatters = new Map<string, Intl.DateTimeFormat | null>();

function formatterOf(zone: string): Intl.DateTimeFormat | null {
  if (!formatters.has(zone)) {
    let formatter: Intl.DateTimeFormat | null = null;
    try {
      formatter = new Intl.DateTimeFormat('en-US', {
        timeZone: zone,
        hourCycle: 'h23',
        year: 'numeric',
        month: 'numeric',
        day: 'numeric',
        hour: 'numeric',
        minute: 'numeric',
        second: 'numeric',
      });
    } catch {
      formatter = null;
    }
    formatters.set(zone, formatter);
  }
  return formatters.get(zone)!;
}

/** The IANA zone a TZID names, directly or through the Windows table; null when none. */
export function ianaZoneOf(tzid: string): string | null {
  const name = tzid.trim();
  if (formatterOf(name)) return name;
  const mapped = windowsZones[name];
  return mapped && formatterOf(mapped) ? mapped : null;
}

/** The zone's offset from UTC at an instant, in whole minutes as milliseconds. */
export function zoneOffsetMs(zone: string, instant: number): number {
  const formatter = formatterOf(zone);
  if (!formatter) return -new Date(instant).getTimezoneOffset() * 60_000;
  const part: Record<string, number> = {};
  for (const p of formatter.formatToParts(new Date(instant))) if (p.type !== 'literal') part[p.type] = Number(p.value);
  const asUtc = Date.UTC(part.year, part.month - 1, part.day, part.hour, part.minute, part.second);
  return Math.round((asUtc - Math.floor(instant / 1000) * 1000) / 60_000) * 60_000;
}

const DAY = 86_400_000;

/**
 * The instant of a wall-clock time in a zone. A time in a spring-forward gap takes the offset from
 * before the gap; a time that occurs twice in autumn is the first of the two.
 */
export function zonedInstant(wall: WallClock, zone: string): number {
  const guess = Date.UTC(wall.year, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second);
  const before = zoneOffsetMs(zone, guess - DAY);
  const after = zoneOffsetMs(zone, guess + DAY);
  const fits = [guess - before, guess - after].filter((t) => zoneOffsetMs(zone, t) === guess - t).sort((a, b) => a - b);
  return fits[0] ?? guess - before;
}

/** A wall-clock time on the computer's own clock (a floating time, or an unknown zone). */
export const localInstant = (w: WallClock) => new Date(w.year, w.month - 1, w.day, w.hour, w.minute, w.second).getTime();

/** The zone definitions (VTIMEZONE blocks) a file carries, read by ical.js; unreadable ones are left out. */
export function fileZones(blocks: readonly string[]): Map<string, ICAL.Timezone> {
  const zones = new Map<string, ICAL.Timezone>();
  for (const block of blocks) {
    try {
      const component = new ICAL.Component(ICAL.parse(block) as unknown[]);
      const tzid = component.getFirstPropertyValue('tzid');
      if (typeof tzid === 'string' && tzid.trim()) zones.set(tzid.trim(), new ICAL.Timezone(component));
    } catch {
      // A block ical.js cannot read leaves that zone to the local clock.
    }
  }
  return zones;
}

/** The instant of a wall-clock time under a VTIMEZONE definition. */
export function instantInFileZone(wall: WallClock, zone: ICAL.Timezone): number | null {
  try {
    const time = new ICAL.Time({ ...wall, isDate: false }, zone);
    const seconds = time.toUnixTime();
    return Number.isFinite(seconds) ? seconds * 1000 : null;
  } catch {
    return null;
  }
}

/** Resolves TZID names for one file. */
export function zoneResolver(blocks: readonly string[]) {
  let defined: Map<string, ICAL.Timezone> | null = null;
  return (wall: WallClock, tzid: string): number => {
    const iana = ianaZoneOf(tzid);
    if (iana) return zonedInstant(wall, iana);
    defined ??= blocks.length ? fileZones(blocks) : new Map();
    const own = defined.get(tzid.trim());
    return (own && instantInFileZone(wall, own)) ?? localInstant(wall);
  };
}
