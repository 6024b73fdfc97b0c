import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { expandOccurrences } from '../model/recurrence';
import { event, local } from '../model/testEvents';
import { decodeIcsBytes, MAX_ICS_BYTES } from './contentLines';
import { parseInvitation, type ParsedInvite } from './readInvite';

const folder = join(__dirname, 'corpus');
const read = (name: string) => parseInvitation(decodeIcsBytes(readFileSync(join(folder, name)))!);
const emails = (invite: ParsedInvite | null) => invite?.attendees.map((a) => [a.contact.email, a.contact.name, a.partstat]);

const expected: Record<string, Partial<ParsedInvite> & { attendeesAre?: unknown[] }> = {
  'outlook-windows-zone.ics': {
    method: 'REQUEST',
    title: 'Revisión trimestral',
    start: '2026-01-15T09:00:00.000Z',
    end: '2026-01-15T10:00:00.000Z',
    description: 'Revisamos el trimestre.\n\n____________\nReunión de Microsoft Teams',
    sequence: 2,
    meeting: {
      provider: 'teams',
      url: 'https://teams.microsoft.com/l/meetup-join/19%3ameeting_NzQ1%40thread.v2/0?context=%7b%7d',
      code: '19:meeting_NzQ1@thread.v2',
    },
    attendeesAre: [
      ['juan.perez@contoso.example', 'Pérez; Juan', 'invited'],
      ['yo@pelmora.example', 'yo@pelmora.example', 'accepted'],
    ],
  },
  'outlook-custom-zone.ics': { start: '2026-01-15T15:00:00.000Z', end: '2026-01-15T15:30:00.000Z', organizer: expect.objectContaining({ name: 'Lee, Sam' }) },
  'google-iana-alarm.ics': {
    start: '2026-01-15T14:00:00.000Z',
    end: '2026-01-15T14:30:00.000Z',
    recurrence: { freq: 'weekly', interval: 1, byWeekday: [4], until: '2026-02-26' },
    meeting: { provider: 'meet', url: 'https://meet.google.com/abc-defg-hij', code: 'abc-defg-hij' },
    description:
      'Weekly sync. Join with Google Meet: https://meet.google.com/abc-defg-hij\n\nLearn more about Meet at: https://support.google.com/a/users/answer/9282720',
    attendeesAre: [
      ['yo@pelmora.example', 'yo@pelmora.example', 'invited'],
      ['dana.ruiz@gmail.example', 'Dana Ruiz', 'accepted'],
    ],
  },
  'apple-floating-lf.ics': { start: local(2026, 1, 20, 8, 30), end: local(2026, 1, 20, 9, 30), allDay: false, sequence: 1, method: null },
  'apple-all-day-tabs.ics': { title: 'Cumpleaños de Lucía', description: 'Traer tarta', start: local(2026, 3, 10), end: local(2026, 3, 11), allDay: true },
  'count-and-until.ics': { recurrence: { freq: 'daily', interval: 1, count: 5 }, end: '2026-02-02T17:30:00.000Z' },
  'repeated-exdates.ics': {
    start: '2026-01-05T08:30:00.000Z',
    recurrence: {
      freq: 'daily',
      interval: 1,
      count: 10,
      exceptions: ['2026-01-06T08:30:00.000Z', '2026-01-08T08:30:00.000Z', '2026-01-09T08:30:00.000Z', '2026-01-12T08:30:00.000Z'],
    },
  },
  'override-before-master.ics': { title: 'Clase', start: '2026-01-07T09:00:00.000Z', recurrence: { freq: 'weekly', interval: 1, byWeekday: [3], count: 8 } },
  'cancel.ics': { method: 'CANCEL', cancelled: true, sequence: 3, uid: 'cancel-0001' },
  'duration-week.ics': { allDay: true, start: local(2026, 8, 3), end: local(2026, 8, 10) },
  'monthly-first-monday.ics': {
    recurrence: { freq: 'monthly', interval: 1 },
    meeting: { provider: 'zoom', url: 'https://zoom.us/j/81234567890', code: '81234567890' },
  },
  'dst-gap-zone.ics': { start: '2026-03-29T01:30:00.000Z', end: '2026-03-29T02:30:00.000Z' },
  'bom-multibyte-folds.ics': { title: 'Reunión de año nuevo 🎉 con té', location: 'Café Central' },
};

describe('calendar files in the styles of other programs', () => {
  it('has an expectation for every file', () => {
    expect(
      readdirSync(folder)
        .filter((f) => f.endsWith('.ics'))
        .sort(),
    ).toEqual(Object.keys(expected).sort());
  });

  it.each(Object.entries(expected))('%s', (name, { attendeesAre, ...fields }) => {
    const invite = read(name);
    expect(invite).toMatchObject(fields);
    if (attendeesAre) expect(emails(invite)).toEqual(attendeesAre);
  });

  it('keeps nested components out of the event', () => {
    const invite = read('google-iana-alarm.ics')!;
    expect(invite.attendees.map((a) => a.contact.email)).not.toContain('alarm.target@gmail.example');
    expect(read('outlook-windows-zone.ics')!.description).not.toContain('REMINDER');
  });

  it('a series with repeated and listed exceptions leaves them all out', () => {
    const invite = read('repeated-exdates.ics')!;
    const ev = event({ start: invite.start, end: invite.end, recurrence: invite.recurrence });
    expect(expandOccurrences(ev, '2026-01-01T00:00:00Z', '2026-02-01T00:00:00Z').map((o) => o.start.slice(8, 10))).toEqual([
      '05',
      '07',
      '10',
      '11',
      '13',
      '14',
    ]);
  });

  it('reads a file at the cap and refuses one a byte over it', () => {
    const head = 'BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260101T100000Z\r\nDESCRIPTION:';
    const tail = '\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n';
    const at = head + 'x'.repeat(MAX_ICS_BYTES - head.length - tail.length) + tail;
    const over = head + 'x'.repeat(MAX_ICS_BYTES + 1 - head.length - tail.length) + tail;
    const bytes = (s: string) => new TextEncoder().encode(s);
    expect(bytes(over).length).toBe(MAX_ICS_BYTES + 1);
    expect(parseInvitation(decodeIcsBytes(bytes(at))!)?.start).toBe('2026-01-01T10:00:00.000Z');
    expect(decodeIcsBytes(bytes(over))).toBeNull();
    expect(parseInvitation(over)).toBeNull();
  });
});
