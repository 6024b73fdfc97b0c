// Reading an invitation: the first event of an iCalendar text, as other programs write them.
import type { MeetingLink, Person, Recurrence } from '../../model/types';
import { hueOf } from '../../shared/fnv';
import { addLocalDays } from '../model/localTime';
import { GOOGLE_MEET_BASE, meetingLinkOf } from '../model/meeting';
import { contentLine, unescapeText, unfoldedLines, type ContentLine } from './contentLines';
import { plusMinutes, readDurationMinutes, readIcsTime, readRecurrence, type ZoneResolve } from './values';
import { zoneResolver } from './zones';

export type IcsMethod = 'REQUEST' | 'REPLY' | 'CANCEL' | 'PUBLISH';
export type Partstat = 'accepted' | 'declined' | 'tentative' | 'invited';

export interface ParsedInvite {
  uid?: string;
  method: IcsMethod | null;
  title: string;
  description?: string;
  location?: string;
  start: string;
  end: string;
  allDay: boolean;
  recurrence?: Recurrence;
  organizer?: Person;
  attendees: { contact: Person; partstat: Partstat }[];
  meeting?: MeetingLink;
  cancelled: boolean;
  /** The iCalendar SEQUENCE of the invitation (0 when absent), so an answer can name it. */
  sequence: number;
}

const METHODS = new Set<IcsMethod>(['REQUEST', 'REPLY', 'CANCEL', 'PUBLISH']);
const PARTSTATS: Record<string, Partstat> = { ACCEPTED: 'accepted', DECLINED: 'declined', TENTATIVE: 'tentative' };

interface Scan {
  method: IcsMethod | null;
  events: ContentLine[][];
  zones: string[];
}

/** Splits the lines into events (their own lines only: nested alarms and the like are skipped) and zone blocks. */
function scan(lines: readonly string[]): Scan {
  const out: Scan = { method: null, events: [], zones: [] };
  let event: ContentLine[] | null = null;
  let nested = 0;
  let zone: string[] | null = null;
  let zoneDepth = 0;
  for (const raw of lines) {
    const line = contentLine(raw);
    if (!line) continue;
    const word = line.value.trim().toUpperCase();
    if (line.name === 'METHOD' && METHODS.has(word as IcsMethod)) out.method = word as IcsMethod;
    if (zone) {
      zone.push(raw);
      if (line.name === 'BEGIN') zoneDepth++;
      else if (line.name === 'END' && --zoneDepth === 0) {
        out.zones.push(zone.join('\r\n'));
        zone = null;
      }
      continue;
    }
    if (!event) {
      if (line.name === 'BEGIN' && word === 'VEVENT') event = [];
      else if (line.name === 'BEGIN' && word === 'VTIMEZONE') {
        zone = [raw];
        zoneDepth = 1;
      }
      continue;
    }
    if (line.name === 'BEGIN') nested++;
    else if (line.name === 'END' && nested > 0) nested--;
    else if (line.name === 'END' && word === 'VEVENT') {
      out.events.push(event);
      event = null;
    } else if (nested === 0) event.push(line);
  }
  return out;
}

/** A person from a calendar address ("mailto:" and an address), or null. */
export function calendarPerson(line: ContentLine): Person | null {
  const value = line.value.trim();
  if (!/^mailto:/i.test(value)) return null;
  const email = value.slice(7).trim().toLowerCase();
  if (!email.includes('@')) return null;
  const name = unescapeText(line.params.CN ?? '').trim();
  return { id: `c-${email}`, name: name || email.slice(0, email.indexOf('@')), email, hue: hueOf(email) };
}

function meetingOf(first: (name: string) => ContentLine | undefined): MeetingLink | undefined {
  const teams = first('X-MICROSOFT-SKYPETEAMSMEETINGURL') ?? first('X-MICROSOFT-ONLINEMEETINGCONFLINK');
  const google = first('X-GOOGLE-CONFERENCE')?.value.trim();
  const candidates = [teams?.value, google && (/^https?:\/\//i.test(google) ? google : `${GOOGLE_MEET_BASE}/${google}`), first('URL')?.value];
  for (const candidate of candidates) {
    const link = candidate ? meetingLinkOf(candidate) : null;
    if (link) return link;
  }
  return undefined;
}

function readEvent(lines: readonly ContentLine[], method: IcsMethod | null, resolve: ZoneResolve): ParsedInvite | null {
  const first = (name: string) => lines.find((l) => l.name === name);
  const all = (name: string) => lines.filter((l) => l.name === name);
  const startLine = first('DTSTART');
  const start = startLine && readIcsTime(startLine.value, startLine.params, resolve);
  if (!start) return null;
  const endLine = first('DTEND');
  const dtend = endLine && readIcsTime(endLine.value, endLine.params, resolve);
  const duration = first('DURATION');
  const minutes = (duration && readDurationMinutes(duration.value)) ?? (start.allDay ? 1440 : 60);
  let end = dtend ? dtend.iso : plusMinutes(start, minutes);
  if (Date.parse(end) <= Date.parse(start.iso)) end = start.allDay ? addLocalDays(start.iso, 1).toISOString() : plusMinutes(start, 60);

  const rule = first('RRULE');
  const recurrence = rule ? readRecurrence(rule.value) : null;
  // Every EXDATE line counts, each with its own parameters and comma list.
  const exceptions = all('EXDATE').flatMap((l) =>
    l.value
      .split(',')
      .map((v) => readIcsTime(v, l.params, resolve)?.iso)
      .filter((iso): iso is string => Boolean(iso)),
  );
  if (recurrence && exceptions.length) recurrence.exceptions = [...new Set(exceptions)];

  const attendees = all('ATTENDEE').flatMap((l) => {
    const contact = calendarPerson(l);
    return contact ? [{ contact, partstat: PARTSTATS[(l.params.PARTSTAT ?? '').trim().toUpperCase()] ?? ('invited' as const) }] : [];
  });
  const organizerLine = first('ORGANIZER');
  const organizer = organizerLine ? calendarPerson(organizerLine) : null;
  const text = (name: string) => unescapeText(first(name)?.value ?? '').trim();
  const uid = (first('UID')?.value ?? '').trim();
  const sequence = Math.round(Number((first('SEQUENCE')?.value ?? '').trim()));
  const meeting = meetingOf(first);
  const description = text('DESCRIPTION');
  const location = text('LOCATION');
  return {
    ...(uid ? { uid } : {}),
    method,
    title: text('SUMMARY'),
    ...(description ? { description } : {}),
    ...(location ? { location } : {}),
    start: start.iso,
    end,
    allDay: start.allDay,
    ...(recurrence ? { recurrence } : {}),
    ...(organizer ? { organizer } : {}),
    attendees,
    ...(meeting ? { meeting } : {}),
    cancelled: method === 'CANCEL' || all('STATUS').some((l) => l.value.trim().toUpperCase() === 'CANCELLED'),
    sequence: Number.isFinite(sequence) && sequence > 0 ? sequence : 0,
  };
}

/** The texts read last and what they gave: a letter's card and summary ask for the same text on every draw. */
const READ_KEEP = 8;
const readTexts = new Map<string, ParsedInvite | null>();

/**
 * The invitation of an iCalendar text, or null. The series wins over a changed single
 * occurrence (a RECURRENCE-ID block) that some programs write before it. A text is read once
 * while it is among the last few asked; callers treat the answer as read-only.
 */
export function parseInvitation(text: string): ParsedInvite | null {
  if (readTexts.has(text)) {
    const kept = readTexts.get(text)!;
    readTexts.delete(text);
    readTexts.set(text, kept);
    return kept;
  }
  const read = readInvitation(text);
  readTexts.set(text, read);
  if (readTexts.size > READ_KEEP) readTexts.delete(readTexts.keys().next().value!);
  return read;
}

function readInvitation(text: string): ParsedInvite | null {
  const lines = unfoldedLines(text);
  if (!lines) return null;
  const { method, events, zones } = scan(lines);
  const resolve = zoneResolver(zones);
  let fallback: ParsedInvite | null = null;
  for (const lines of events) {
    const read = readEvent(lines, method, resolve);
    if (!read) continue;
    if (!lines.some((l) => l.name === 'RECURRENCE-ID')) return read;
    fallback ??= read;
  }
  return fallback;
}
