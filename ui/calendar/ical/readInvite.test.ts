import { describe, expect, it } from 'vitest';
import { local } from '../model/testEvents';
import { contentLine } from './contentLines';
import { parseInvitation } from './readInvite';
import { readDurationMinutes, readRecurrence } from './values';
import { ianaZoneOf } from './zones';

const calendar = (...lines: string[]) => ['BEGIN:VCALENDAR', 'BEGIN:VEVENT', ...lines, 'END:VEVENT', 'END:VCALENDAR'].join('\r\n');

describe('content lines', () => {
  it('splits parameters outside quotes and cuts at the first colon outside them', () => {
    expect(contentLine('attendee;CN="Pérez; Juan: jefe";partstat=ACCEPTED;X:mailto:j@x.es')).toEqual({
      name: 'ATTENDEE',
      params: { CN: 'Pérez; Juan: jefe', PARTSTAT: 'ACCEPTED' },
      value: 'mailto:j@x.es',
    });
    expect(contentLine('no colon here')).toBeNull();
  });
});

describe('times', () => {
  it.each([
    ['DTSTART;TZID=America/New_York:20260115T090000', '2026-01-15T14:00:00.000Z', false],
    ['DTSTART;TZID="Romance Standard Time":20260715T090000', '2026-07-15T07:00:00.000Z', false],
    ['DTSTART;TZID=Nowhere/Atlantis:20260115T090000', local(2026, 1, 15, 9), false],
    ['DTSTART:20260115T090000', local(2026, 1, 15, 9), false],
    ['DTSTART:20260115T090000Z', '2026-01-15T09:00:00.000Z', false],
    ['DTSTART:20260115', local(2026, 1, 15), true],
    ['DTSTART;VALUE=DATE:20260115', local(2026, 1, 15), true],
    ['DTSTART;TZID=Europe/Madrid:20261025T023000', '2026-10-25T00:30:00.000Z', false],
  ])('%s', (line, iso, allDay) => {
    expect(parseInvitation(calendar(line))).toMatchObject({ start: iso, allDay });
  });

  it.each(['DTSTART;VALUE=DATE:2026011', 'DTSTART:garbage', 'DTSTART:20261345T250000', 'SUMMARY:no start'])('%s gives nothing', (line) => {
    expect(parseInvitation(calendar(line))).toBeNull();
  });

  it.each([
    ['DTEND;VALUE=DATE:20260310', 'DTSTART;VALUE=DATE:20260310', local(2026, 3, 11)],
    ['DTEND:20260310T090000', 'DTSTART:20260310T100000', local(2026, 3, 10, 11)],
    ['DURATION:PT45M', 'DTSTART:20260310T100000', local(2026, 3, 10, 10, 45)],
    ['DURATION:bogus', 'DTSTART:20260310T100000', local(2026, 3, 10, 11)],
    ['X-NONE:1', 'DTSTART;VALUE=DATE:20260329', local(2026, 3, 30)],
  ])('%s after %s ends at %s', (endLine, startLine, end) => {
    expect(parseInvitation(calendar(startLine, endLine))?.end).toBe(end);
  });

  it('knows Windows names through the CLDR table', () => {
    expect(ianaZoneOf('Romance Standard Time')).toBe('Europe/Paris');
    expect(ianaZoneOf(' Tokyo Standard Time ')).toBe('Asia/Tokyo');
    expect(ianaZoneOf('Europe/Madrid')).toBe('Europe/Madrid');
    expect(ianaZoneOf('(UTC+01:00) Somewhere')).toBeNull();
  });
});

describe('durations and rules', () => {
  it.each([
    ['PT1H30M', 90],
    ['P1W', 10_080],
    ['P1DT2H', 1560],
    ['pt90s', 2],
    ['PT0M', null],
    ['P', null],
    ['PT', null],
    ['1H', null],
  ])('%s → %s minutes', (value, minutes) => {
    expect(readDurationMinutes(value)).toBe(minutes);
  });

  it.each([
    ['FREQ=WEEKLY;BYDAY=-1FR,MO,XX,MO', { freq: 'weekly', interval: 1, byWeekday: [1, 5] }],
    ['FREQ=MONTHLY;BYDAY=1MO', { freq: 'monthly', interval: 1 }],
    ['freq=daily;interval=2.6;COUNT=5;UNTIL=20260301', { freq: 'daily', interval: 3, count: 5 }],
    ['FREQ=DAILY;INTERVAL=x;COUNT=0;UNTIL=20260301', { freq: 'daily', interval: 1, until: '2026-03-01' }],
    ['FREQ=YEARLY;UNTIL=20260301T120000Z', { freq: 'yearly', interval: 1, until: '2026-03-01' }],
  ])('%s', (rule, recurrence) => {
    expect(readRecurrence(rule)).toEqual(recurrence);
  });

  it.each(['FREQ=HOURLY', 'COUNT=3', ''])('%s is no recurrence', (rule) => {
    expect(readRecurrence(rule)).toBeNull();
  });
});

describe('an invitation', () => {
  it('reads people, the method anywhere, SEQUENCE and every exception', () => {
    const text = [
      'BEGIN:VCALENDAR',
      'BEGIN:VEVENT',
      'UID: u-1 ',
      'SEQUENCE:4',
      'DTSTART:20260105T090000Z',
      'RRULE:FREQ=DAILY;COUNT=5',
      'EXDATE:20260106T090000Z',
      'EXDATE:20260107T090000Z,20260108T090000Z',
      'ORGANIZER;CN=Ana\\, jefa:MAILTO:Ana@Example.Test',
      'ATTENDEE;PARTSTAT=DECLINED:mailto:bo@example.test',
      'ATTENDEE;CN=Nadie:invalid',
      'ATTENDEE:mailto:no-at-sign',
      'STATUS:CANCELLED',
      'END:VEVENT',
      'METHOD:publish',
      'END:VCALENDAR',
    ].join('\n');
    const invite = parseInvitation(text)!;
    expect(invite).toMatchObject({ uid: 'u-1', sequence: 4, method: 'PUBLISH', cancelled: true });
    expect(invite.recurrence?.exceptions).toEqual(['2026-01-06T09:00:00.000Z', '2026-01-07T09:00:00.000Z', '2026-01-08T09:00:00.000Z']);
    expect(invite.organizer).toMatchObject({ id: 'c-ana@example.test', email: 'ana@example.test', name: 'Ana, jefa' });
    expect(invite.attendees).toEqual([{ contact: expect.objectContaining({ email: 'bo@example.test', name: 'bo' }), partstat: 'declined' }]);
  });

  it('takes a bare Google Meet code and falls back to URL', () => {
    expect(parseInvitation(calendar('DTSTART:20260105T090000Z', 'X-GOOGLE-CONFERENCE:abc-defg-hij'))?.meeting).toEqual({
      provider: 'meet',
      url: 'https://meet.google.com/abc-defg-hij',
      code: 'abc-defg-hij',
    });
    expect(parseInvitation(calendar('DTSTART:20260105T090000Z', 'URL:https://example.org/x'))?.meeting?.provider).toBe('other');
  });

  it('gives null for empty text and text without an event', () => {
    expect(parseInvitation('')).toBeNull();
    expect(parseInvitation('BEGIN:VCALENDAR\r\nEND:VCALENDAR')).toBeNull();
  });
});
