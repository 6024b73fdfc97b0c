// Writing invitations, cancellations and answers as iCalendar text, in a fixed line order.
import type { Event, Person, Recurrence } from '../../model/types';
import { localDateText, localDayEnd } from '../model/localTime';

export type IcsAnswer = 'accepted' | 'tentative' | 'declined';

const utf8 = new TextEncoder();
const byteLength = (text: string) => utf8.encode(text).length;

/** A line of at most 75 bytes, else pieces of 75 and then 74 bytes, cut between characters only. */
export function foldIcsLine(line: string): string {
  if (byteLength(line) <= 75) return line;
  const pieces: string[] = [];
  let piece = '';
  let bytes = 0;
  let room = 75;
  for (const char of line) {
    const size = byteLength(char);
    if (bytes + size > room) {
      pieces.push(piece);
      piece = '';
      bytes = 0;
      room = 74;
    }
    piece += char;
    bytes += size;
  }
  pieces.push(piece);
  return pieces.join('\r\n ');
}

export function escapeIcsText(text: string): string {
  return text
    .replace(/\\/g, '\\\\')
    .replace(/;/g, '\\;')
    .replace(/,/g, '\\,')
    .replace(/\r\n|\r|\n/g, '\\n');
}

const pad = (n: number) => String(n).padStart(2, '0');

/** An instant as a UTC time stamp, YYYYMMDDTHHMMSSZ. */
export function icsStamp(moment: Date | string): string {
  const d = typeof moment === 'string' ? new Date(moment) : moment;
  return `${d.getUTCFullYear()}${pad(d.getUTCMonth() + 1)}${pad(d.getUTCDate())}T${pad(d.getUTCHours())}${pad(d.getUTCMinutes())}${pad(d.getUTCSeconds())}Z`;
}

/** The local calendar date of an instant, YYYYMMDD. */
export const icsDate = (moment: Date | string) => localDateText(moment).replace(/-/g, '');

const withoutCidMarkers = (text: string) => text.replace(/\[cid:[^\]]*\]/g, '');

export function htmlToText(html: string): string {
  return withoutCidMarkers(html)
    .replace(/<br\s*\/?>|<\/(p|div|li|h[1-6])\s*>/gi, '\n')
    .replace(/<[^>]*>/g, '')
    .replace(/&nbsp;/gi, ' ')
    .replace(/&lt;/gi, '<')
    .replace(/&gt;/gi, '>')
    .replace(/&quot;/gi, '"')
    .replace(/&#39;/gi, "'")
    .replace(/&amp;/gi, '&')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

/** The description as mail and calendar text: the plain one, else the text of the rich one. */
export function descriptionText(event: Pick<Event, 'description' | 'descriptionHtml'>): string {
  const plain = withoutCidMarkers(event.description ?? '')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
  return plain || (event.descriptionHtml ? htmlToText(event.descriptionHtml) : '');
}

const cleanName = (name: string) => name.replace(/"/g, '');

export function attendeeLine(person: Pick<Person, 'name' | 'email'>, role: 'REQ-PARTICIPANT' | 'OPT-PARTICIPANT', partstat?: string, rsvp = true): string {
  const name = cleanName(person.name.trim());
  const params = [
    `CN=${name ? `"${name}"` : person.email}`,
    'CUTYPE=INDIVIDUAL',
    `ROLE=${role}`,
    `PARTSTAT=${(partstat || 'NEEDS-ACTION').toUpperCase()}`,
    `RSVP=${rsvp ? 'TRUE' : 'FALSE'}`,
  ];
  return `ATTENDEE;${params.join(';')}:mailto:${person.email}`;
}

export function organizerLine(person: Pick<Person, 'name' | 'email'>): string {
  const name = cleanName(person.name.trim());
  return name ? `ORGANIZER;CN="${name}":mailto:${person.email}` : `ORGANIZER:mailto:${person.email}`;
}

const WEEKDAY_CODES = ['SU', 'MO', 'TU', 'WE', 'TH', 'FR', 'SA'];

/**
 * The RRULE line. UNTIL is a DATE for all-day series and, for timed ones, the UTC instant of the
 * local end of the until day, so no zone east or west of UTC moves the last occurrence.
 */
export function rruleLine(recurrence: Recurrence, allDay: boolean): string {
  const parts = [`FREQ=${recurrence.freq.toUpperCase()}`];
  if (recurrence.interval > 1) parts.push(`INTERVAL=${Math.round(recurrence.interval)}`);
  if (recurrence.freq === 'weekly' && recurrence.byWeekday?.length) parts.push(`BYDAY=${recurrence.byWeekday.map((w) => WEEKDAY_CODES[w]).join(',')}`);
  const untilEnd = recurrence.until ? localDayEnd(recurrence.until) : null;
  if (recurrence.until && untilEnd) {
    const lastSecond = new Date(untilEnd.getTime() - 999);
    parts.push(`UNTIL=${allDay ? recurrence.until.replace(/-/g, '') : icsStamp(lastSecond)}`);
  } else if (recurrence.count && recurrence.count > 0) parts.push(`COUNT=${Math.round(recurrence.count)}`);
  return `RRULE:${parts.join(';')}`;
}

/** The UID written for an event. */
export const eventUid = (event: Pick<Event, 'id' | 'icsUid'>) => event.icsUid || `ev-${event.id}@pelmora`;

export type IcsKind = { method: 'REQUEST' | 'CANCEL' } | { method: 'REPLY'; attendee: Pick<Person, 'name' | 'email'>; response?: IcsAnswer };

export function veventLines(event: Event, options: { organizer: Pick<Person, 'name' | 'email'>; sequence: number; now: Date } & IcsKind): string[] {
  const lines = ['BEGIN:VEVENT', `UID:${eventUid(event)}`, `DTSTAMP:${icsStamp(options.now)}`, `SEQUENCE:${options.sequence}`];
  if (event.allDay) lines.push(`DTSTART;VALUE=DATE:${icsDate(event.start)}`, `DTEND;VALUE=DATE:${icsDate(event.end)}`);
  else lines.push(`DTSTART:${icsStamp(event.start)}`, `DTEND:${icsStamp(event.end)}`);
  // One occurrence of a series changed alone: the guests' programs change that occurrence only.
  if (event.recurrenceId)
    lines.push(event.allDay ? `RECURRENCE-ID;VALUE=DATE:${icsDate(event.recurrenceId)}` : `RECURRENCE-ID:${icsStamp(event.recurrenceId)}`);
  lines.push(`SUMMARY:${escapeIcsText(event.title)}`);
  if (event.location?.trim()) lines.push(`LOCATION:${escapeIcsText(event.location.trim())}`);
  const description = descriptionText(event);
  if (description) lines.push(`DESCRIPTION:${escapeIcsText(description)}`);
  if (event.meeting?.url) lines.push(`URL:${event.meeting.url}`, `X-MICROSOFT-SKYPETEAMSMEETINGURL:${event.meeting.url}`);
  if (event.recurrence) {
    lines.push(rruleLine(event.recurrence, event.allDay));
    // Exceptions take the type of DTSTART, as the start they take out.
    for (const start of event.recurrence.exceptions ?? []) lines.push(event.allDay ? `EXDATE;VALUE=DATE:${icsDate(start)}` : `EXDATE:${icsStamp(start)}`);
  }
  lines.push(organizerLine(options.organizer));
  if (options.method === 'REPLY') {
    const who = options.attendee;
    const optional = (event.optionalAttendees ?? []).some((p) => p.email.toLowerCase() === who.email.toLowerCase());
    lines.push(attendeeLine(who, optional ? 'OPT-PARTICIPANT' : 'REQ-PARTICIPANT', options.response ?? 'accepted', false));
  } else {
    for (const person of event.attendees) lines.push(attendeeLine(person, 'REQ-PARTICIPANT'));
    for (const person of event.optionalAttendees ?? []) lines.push(attendeeLine(person, 'OPT-PARTICIPANT'));
  }
  lines.push(options.method === 'CANCEL' ? 'STATUS:CANCELLED' : 'STATUS:CONFIRMED', 'TRANSP:OPAQUE', 'END:VEVENT');
  return lines;
}

export function wrapCalendar(method: string, vevent: readonly string[]): string {
  const lines = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Pelmora//Calendario//ES', 'CALSCALE:GREGORIAN', `METHOD:${method}`, ...vevent, 'END:VCALENDAR'];
  return `${lines.map(foldIcsLine).join('\r\n')}\r\n`;
}

export function invitationIcs(event: Event, options: { organizer: Pick<Person, 'name' | 'email'>; sequence?: number; now?: Date; cancel?: boolean }): string {
  const method = options.cancel ? 'CANCEL' : 'REQUEST';
  const sequence = options.sequence ?? event.sequence ?? 0;
  return wrapCalendar(method, veventLines(event, { method, organizer: options.organizer, sequence, now: options.now ?? new Date() }));
}

export function replyIcs(
  event: Event,
  options: { organizer: Pick<Person, 'name' | 'email'>; attendee?: Pick<Person, 'name' | 'email'>; response?: IcsAnswer; sequence?: number; now?: Date },
): string {
  const attendee = options.attendee ?? options.organizer;
  const lines = veventLines(event, {
    method: 'REPLY',
    attendee,
    ...(options.response ? { response: options.response } : {}),
    organizer: options.organizer,
    sequence: options.sequence ?? event.sequence ?? 0,
    now: options.now ?? new Date(),
  });
  return wrapCalendar('REPLY', lines);
}
