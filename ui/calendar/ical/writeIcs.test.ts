import { describe, expect, it } from 'vitest';
import { person } from '../../model/testkit';
import { event, local, series } from '../model/testEvents';
import { parseInvitation } from './readInvite';
import { escapeIcsText, foldIcsLine, htmlToText, invitationIcs, replyIcs } from './writeIcs';

const bytes = (s: string) => new TextEncoder().encode(s).length;
const organizer = person('ana@example.test', 'Ana "la jefa" Pérez');
const now = new Date('2026-01-05T08:00:00Z');
const lines = (text: string) => text.replace(/\r\n /g, '').split('\r\n');

describe('folding', () => {
  it.each([
    ['ascii', 'SUMMARY:' + 'x'.repeat(192)],
    ['two-byte letters', 'SUMMARY:' + 'ñ'.repeat(120)],
    ['three-byte signs', 'SUMMARY:' + '€'.repeat(90)],
    ['four-byte emoji at the edges', 'SUMMARY:a' + '😀'.repeat(60)],
  ])('%s: pieces of at most 75 bytes, never cutting a character', (_name, line) => {
    const folded = foldIcsLine(line);
    const pieces = folded.split('\r\n');
    expect(pieces.length).toBeGreaterThan(1);
    expect(pieces.every((p) => bytes(p) <= 75)).toBe(true);
    expect(pieces.slice(1).every((p) => p.startsWith(' '))).toBe(true);
    expect(pieces.map((p, i) => (i ? p.slice(1) : p)).join('')).toBe(line);
    expect(folded).not.toContain('\uFFFD');
  });

  it('a 200-character title folds into three physical lines', () => {
    const text = invitationIcs(event({ title: 'T'.repeat(200) }), { organizer, now });
    const start = text.indexOf('SUMMARY:');
    const physical = text.slice(start).split('\r\n').slice(0, 4);
    expect(physical[0]).toHaveLength(75);
    expect(physical[1].startsWith(' ') && physical[2].startsWith(' ')).toBe(true);
    expect(physical[3].startsWith(' ')).toBe(false);
  });

  it('leaves a line of exactly 75 bytes whole', () => {
    expect(foldIcsLine('X'.repeat(75))).toBe('X'.repeat(75));
  });
});

describe('text values', () => {
  it('escapes and reads back unchanged', () => {
    const title = 'Plan; presupuesto, revisión \\ final\nsegunda línea';
    expect(escapeIcsText('a;b,c\\d\r\ne')).toBe('a\\;b\\,c\\\\d\\ne');
    const back = parseInvitation(invitationIcs(event({ title, location: ' Sala 1, planta 2 ' }), { organizer, now }));
    expect(back?.title).toBe(title);
    expect(back?.location).toBe('Sala 1, planta 2');
  });

  it('turns a rich description into text', () => {
    expect(htmlToText('<p>Hola&nbsp;<b>equipo</b></p><p></p><p></p><div>A &amp; B &lt;x&gt; &quot;y&quot; &#39;z&#39;</div>[cid:img1]')).toBe(
      'Hola equipo\n\nA & B <x> "y" \'z\'',
    );
  });
});

describe('invitations', () => {
  const meeting = event({
    title: 'Revisión',
    location: 'Sala 2',
    description: 'Orden del día [cid:logo]\n\n\n\nFin',
    attendees: [person('bo@example.test', 'Bo')],
    optionalAttendees: [person('cy@example.test', '')],
    meeting: { provider: 'teams', url: 'https://teams.microsoft.com/l/meetup-join/abc' },
    recurrence: { freq: 'weekly', interval: 2, byWeekday: [1, 3], count: 6, exceptions: [local(2026, 1, 12, 10)] },
  });

  it('writes the lines in their order', () => {
    const text = invitationIcs(meeting, { organizer, now });
    expect(text.endsWith('\r\n')).toBe(true);
    expect(lines(text)).toEqual([
      'BEGIN:VCALENDAR',
      'VERSION:2.0',
      'PRODID:-//Pelmora//Calendario//ES',
      'CALSCALE:GREGORIAN',
      'METHOD:REQUEST',
      'BEGIN:VEVENT',
      'UID:ev-ev-1@pelmora',
      'DTSTAMP:20260105T080000Z',
      'SEQUENCE:0',
      `DTSTART:${meeting.start.replace(/[-:]/g, '').replace('.000', '')}`,
      `DTEND:${meeting.end.replace(/[-:]/g, '').replace('.000', '')}`,
      'SUMMARY:Revisión',
      'LOCATION:Sala 2',
      'DESCRIPTION:Orden del día \\n\\nFin',
      'URL:https://teams.microsoft.com/l/meetup-join/abc',
      'X-MICROSOFT-SKYPETEAMSMEETINGURL:https://teams.microsoft.com/l/meetup-join/abc',
      'RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=6',
      `EXDATE:${local(2026, 1, 12, 10).replace(/[-:]/g, '').replace('.000', '')}`,
      'ORGANIZER;CN="Ana la jefa Pérez":mailto:ana@example.test',
      'ATTENDEE;CN="Bo";CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:bo@example.test',
      'ATTENDEE;CN=cy@example.test;CUTYPE=INDIVIDUAL;ROLE=OPT-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:cy@example.test',
      'STATUS:CONFIRMED',
      'TRANSP:OPAQUE',
      'END:VEVENT',
      'END:VCALENDAR',
      '',
    ]);
  });

  it.each([
    ['timed', event({ recurrenceId: '2026-01-14T09:00:00.000Z' }), 'RECURRENCE-ID:20260114T090000Z'],
    [
      'all-day',
      event({ allDay: true, start: local(2026, 1, 14), end: local(2026, 1, 15), recurrenceId: local(2026, 1, 14) }),
      'RECURRENCE-ID;VALUE=DATE:20260114',
    ],
  ])('a %s occurrence changed alone names the occurrence it replaces', (_name, ev, line) => {
    expect(lines(invitationIcs(ev, { organizer, now }))).toContain(line);
    expect(lines(invitationIcs(event(), { organizer, now })).some((l) => l.startsWith('RECURRENCE-ID'))).toBe(false);
  });

  it('a cancellation says so', () => {
    const text = invitationIcs(meeting, { organizer, now, cancel: true, sequence: 3 });
    expect(lines(text)).toEqual(expect.arrayContaining(['METHOD:CANCEL', 'STATUS:CANCELLED', 'SEQUENCE:3']));
  });

  it('a reply names only the person who answers, without RSVP', () => {
    const text = replyIcs(
      { ...meeting, icsUid: 'abc-123@other.example' },
      { organizer, attendee: person('cy@example.test', 'Cy'), response: 'tentative', sequence: 2, now },
    );
    const all = lines(text);
    expect(all.filter((l) => l.startsWith('ATTENDEE'))).toEqual([
      'ATTENDEE;CN="Cy";CUTYPE=INDIVIDUAL;ROLE=OPT-PARTICIPANT;PARTSTAT=TENTATIVE;RSVP=FALSE:mailto:cy@example.test',
    ]);
    expect(all).toEqual(expect.arrayContaining(['METHOD:REPLY', 'UID:abc-123@other.example', 'SEQUENCE:2', 'STATUS:CONFIRMED']));
  });

  it('an all-day event keeps its local date in every zone, and UNTIL is a date', () => {
    const day = series(
      { freq: 'daily', until: '2026-03-20', exceptions: [local(2026, 3, 12)] },
      { allDay: true, start: local(2026, 3, 10), end: local(2026, 3, 11) },
    );
    const all = lines(invitationIcs(day, { organizer, now }));
    expect(all).toEqual(
      expect.arrayContaining(['DTSTART;VALUE=DATE:20260310', 'DTEND;VALUE=DATE:20260311', 'RRULE:FREQ=DAILY;UNTIL=20260320', 'EXDATE;VALUE=DATE:20260312']),
    );
    const back = parseInvitation(invitationIcs(day, { organizer, now }))!;
    expect([back.start, back.end, back.allDay]).toEqual([local(2026, 3, 10), local(2026, 3, 11), true]);
    expect(back.recurrence).toEqual({ freq: 'daily', interval: 1, until: '2026-03-20', exceptions: [local(2026, 3, 12)] });
  });

  it('a timed UNTIL is the UTC instant of the local end of that day', () => {
    const timed = series({ freq: 'daily', until: '2026-03-20' });
    const rrule = lines(invitationIcs(timed, { organizer, now })).find((l) => l.startsWith('RRULE'))!;
    const end = new Date(2026, 2, 20, 23, 59, 59).toISOString().replace(/[-:]/g, '').replace('.000', '');
    expect(rrule).toBe(`RRULE:FREQ=DAILY;UNTIL=${end}`);
    expect(parseInvitation(invitationIcs(timed, { organizer, now }))?.recurrence?.until).toBe('2026-03-20');
  });
});
