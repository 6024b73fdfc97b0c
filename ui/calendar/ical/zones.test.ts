import ICAL from 'ical.js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { local } from '../model/testEvents';
import { parseInvitation } from './readInvite';
import { ZONE_STEP_BUDGET } from './zones';

// Every step of a repeat rule's expansion is counted; a runaway one is stopped well past the budget
// so that a zone reader without bounds fails here instead of hanging the run.
const RUNAWAY = 200_000;
let steps = 0;
beforeEach(() => {
  steps = 0;
  const next = ICAL.RecurIterator.prototype.next;
  vi.spyOn(ICAL.RecurIterator.prototype, 'next').mockImplementation(function (this: ICAL.RecurIterator, again?: boolean) {
    if (++steps > RUNAWAY) throw new Error('runaway zone expansion');
    return next.call(this, again);
  });
});
afterEach(() => vi.restoreAllMocks());

let serial = 0;
/** An invitation whose event is at `start` in a zone the file defines by `observances`. */
const invitation = (start: string, ...observances: string[][]) =>
  [
    'BEGIN:VCALENDAR',
    'METHOD:REQUEST',
    'BEGIN:VTIMEZONE',
    'TZID:Hostile',
    ...observances.flat(),
    'END:VTIMEZONE',
    'BEGIN:VEVENT',
    `UID:zone-${++serial}`,
    `DTSTART;TZID=Hostile:${start}`,
    'SUMMARY:Zona',
    'END:VEVENT',
    'END:VCALENDAR',
  ].join('\r\n');

const observance = (kind: 'STANDARD' | 'DAYLIGHT', from: string, to: string, dtstart: string, rrule?: string) => [
  `BEGIN:${kind}`,
  `DTSTART:${dtstart}`,
  `TZOFFSETFROM:${from}`,
  `TZOFFSETTO:${to}`,
  ...(rrule ? [`RRULE:${rrule}`] : []),
  `END:${kind}`,
];

// A zone like New York's, its rules written from 1601 as Outlook writes them.
const eastern = [
  observance('STANDARD', '-0400', '-0500', '16010101T020000', 'FREQ=YEARLY;BYDAY=1SU;BYMONTH=11'),
  observance('DAYLIGHT', '-0500', '-0400', '16010101T020000', 'FREQ=YEARLY;BYDAY=2SU;BYMONTH=3'),
];

describe('zones a letter defines', () => {
  it.each([
    ['every minute from 1601', 'FREQ=MINUTELY', '16010101T000000'],
    ['every hour from 1826', 'FREQ=HOURLY', '18260101T000000'],
    ['every second', 'FREQ=SECONDLY', '20200101T000000'],
    ['every day', 'FREQ=DAILY', '16010101T000000'],
    ['yearly by the minute', 'FREQ=YEARLY;BYHOUR=0,6,12,18;BYMINUTE=0,15,30,45', '16010101T000000'],
    ['yearly by week number', 'FREQ=YEARLY;BYWEEKNO=1,2,3,4,5,6,7,8,9,10;BYDAY=MO,TU,WE,TH,FR', '16010101T000000'],
  ])('refuses a zone that repeats %s: the time is read on the computer clock', (_, rrule, dtstart) => {
    const ics = invitation(
      '20260115T100000',
      observance('STANDARD', '+0000', '+0300', dtstart, rrule),
      observance('DAYLIGHT', '+0300', '+0000', dtstart, rrule),
    );
    expect(parseInvitation(ics)?.start).toBe(local(2026, 1, 15, 10));
    expect(steps).toBe(0);
  });

  it('stops a yearly rule that gives every day of the year at the budget', () => {
    const everyDay = 'FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYDAY=MO,TU,WE,TH,FR,SA,SU';
    const ics = invitation('16020115T100000', observance('STANDARD', '+0000', '+0300', '16010101T000000', everyDay));
    expect(parseInvitation(ics)?.start).toBe(local(1602, 1, 15, 10));
    expect(steps).toBeLessThanOrEqual(2 * ZONE_STEP_BUDGET);
  });

  it.each([
    ['winter', '20260115T100000', '2026-01-15T15:00:00.000Z'],
    ['summer', '20260715T100000', '2026-07-15T14:00:00.000Z'],
    ['the rules’ first year', '16010715T100000', '1601-07-15T14:00:00.000Z'],
    ['a far year', '25000115T100000', '2500-01-15T15:00:00.000Z'],
  ])('reads a real zone written from 1601 in %s with few steps', (_, start, iso) => {
    expect(parseInvitation(invitation(start, ...eastern))?.start).toBe(iso);
    expect(steps).toBeLessThanOrEqual(ZONE_STEP_BUDGET);
  });

  it('keeps the budget across many exceptions in many years', () => {
    const exdates = Array.from({ length: 300 }, (_, i) => `EXDATE;TZID=Hostile:${1700 + i}0115T100000`);
    const ics = invitation('20260115T100000', ...eastern).replace('SUMMARY:Zona', ['RRULE:FREQ=YEARLY', ...exdates].join('\r\n'));
    const invite = parseInvitation(ics)!;
    expect(invite.start).toBe('2026-01-15T15:00:00.000Z');
    expect(invite.recurrence?.exceptions).toHaveLength(300);
    expect(steps).toBeLessThanOrEqual(2 * ZONE_STEP_BUDGET);
  });

  it('reads a letter’s invitation once however often it is drawn', () => {
    const ics = invitation('20260715T100000', ...eastern);
    const first = parseInvitation(ics);
    const after = steps;
    expect(after).toBeGreaterThan(0);
    expect(parseInvitation(ics)).toBe(first);
    expect(parseInvitation(`${ics}`)).toBe(first);
    expect(steps).toBe(after);
  });
});
