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

/**
 * What one file's zone definitions may cost: the onsets expanded for all of its zones together.
 * A real zone has two yearly onsets; a century of them on both sides of the date asked is far below.
 */
export const ZONE_STEP_BUDGET = 2_000;

/** Parts of a repeat rule that a real zone never uses and that multiply the onsets of a year. */
const FINE_PARTS = ['BYSECOND', 'BYMINUTE', 'BYHOUR', 'BYYEARDAY', 'BYWEEKNO'] as const;

/** Onsets counted against a budget; `spent` tells that a zone was cut short. */
export interface ZoneBudget {
  left: number;
  spent: boolean;
}

/**
 * Makes a zone's observances cheap to expand for a wall-clock year: a rule that repeats more
 * often than yearly (or by the hour, minute or week number) makes the zone unreadable, and a
 * yearly rule that starts far in the past starts again a year before `year`, on the same day
 * of its cycle. Returns false when the zone is not to be used.
 */
function boundObservances(component: ICAL.Component, year: number): boolean {
  for (const observance of component.getAllSubcomponents()) {
    const property = observance.getFirstProperty('rrule');
    if (!property) continue;
    const rule = property.getFirstValue() as ICAL.Recur;
    if (rule.freq !== 'YEARLY' || FINE_PARTS.some((part) => rule.parts[part]?.length)) return false;
    const start = observance.getFirstPropertyValue('dtstart') as ICAL.Time | null;
    const interval = Math.max(1, rule.interval || 1);
    if (!start || rule.count || start.year >= year - 1 || (start.month === 2 && start.day === 29)) continue;
    const moved = start.clone();
    moved.year += Math.floor((year - 1 - start.year) / interval) * interval;
    observance.updatePropertyWithValue('dtstart', moved);
  }
  return true;
}

/** Counts every onset the zone's rules give against the budget; past it they give no more. */
function countOnsets(component: ICAL.Component, budget: ZoneBudget) {
  for (const observance of component.getAllSubcomponents()) {
    const rule = observance.getFirstPropertyValue('rrule') as ICAL.Recur | null;
    if (!rule) continue;
    const iterator = rule.iterator.bind(rule);
    rule.iterator = (start: ICAL.Time) => {
      const it = iterator(start);
      const next = it.next.bind(it);
      it.next = () => {
        if (budget.left <= 0) {
          budget.spent = true;
          return null as unknown as ICAL.Time;
        }
        budget.left--;
        return next();
      };
      return it;
    };
  }
}

/**
 * The zone a VTIMEZONE block defines, made to be asked about wall-clock times of `year`; null
 * when the block cannot be read or its rules are not those of a zone.
 */
export function fileZone(block: string, year: number, budget: ZoneBudget): ICAL.Timezone | null {
  try {
    const component = new ICAL.Component(ICAL.parse(block) as unknown[]);
    if (!boundObservances(component, year)) return null;
    countOnsets(component, budget);
    return new ICAL.Timezone(component);
  } catch {
    // A block ical.js cannot read leaves that zone to the local clock.
    return null;
  }
}

/** The TZID a VTIMEZONE block names, read without expanding anything. */
function tzidOf(block: string): string | null {
  const match = /^TZID(?:;[^:\r\n]*)?:([^\r\n]*)$/im.exec(block);
  return match ? match[1].trim() || null : null;
}

/** The instant of a wall-clock time under a VTIMEZONE definition; null when the budget ran out. */
export function instantInFileZone(wall: WallClock, zone: ICAL.Timezone, budget: ZoneBudget): number | null {
  try {
    const time = new ICAL.Time({ ...wall, isDate: false }, zone);
    const seconds = time.toUnixTime();
    return Number.isFinite(seconds) && !budget.spent ? seconds * 1000 : null;
  } catch {
    return null;
  }
}

/**
 * Resolves TZID names for one file. A zone the file defines is built for the year asked (again
 * for an earlier year), all of them within one budget of onsets; when it runs out, or a zone's
 * rules are not a zone's, the time is read on the computer's own clock.
 */
export function zoneResolver(blocks: readonly string[], budget: ZoneBudget = { left: ZONE_STEP_BUDGET, spent: false }) {
  let named: Map<string, string> | null = null;
  const built = new Map<string, { from: number; zone: ICAL.Timezone | null }>();
  return (wall: WallClock, tzid: string): number => {
    const iana = ianaZoneOf(tzid);
    if (iana) return zonedInstant(wall, iana);
    named ??= new Map(blocks.flatMap((b) => (tzidOf(b) ? [[tzidOf(b)!, b] as const] : [])));
    const name = tzid.trim();
    const block = named.get(name);
    if (!block || budget.spent) return localInstant(wall);
    let zone = built.get(name);
    if (!zone || wall.year < zone.from) {
      zone = { from: wall.year, zone: fileZone(block, wall.year, budget) };
      built.set(name, zone);
    }
    return (zone.zone && instantInFileZone(wall, zone.zone, budget)) ?? localInstant(wall);
  };
}
