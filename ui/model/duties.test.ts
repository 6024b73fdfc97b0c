import { describe, expect, it } from 'vitest';
import { hasTimedDuties } from './duties';
import { defaultSettings } from './settings';
import { mailboxWith, message } from './testkit';
import type { Event, Mailbox } from './types';

const meeting: Event = {
  id: 'ev-1',
  accountId: 'acc-1',
  title: 'Reunión',
  start: '2026-01-05T09:00:00.000Z',
  end: '2026-01-05T10:00:00.000Z',
  allDay: false,
  attendees: [],
  tint: 'var(--calendar)',
  status: 'accepted',
};
const purging = (days: number) => ({ settings: { ...defaultSettings, trashAutoPurgeDays: days } });
const trashed = message('t', { folder: 'trash', trashedAt: '2026-01-01T10:00:00.000Z' });

describe('hasTimedDuties', () => {
  const cases: [string, Mailbox, boolean][] = [
    ['an empty mailbox', mailboxWith([]), false],
    ['only inbox, sent and archive mail', mailboxWith([message('a'), message('b', { folder: 'sent' }), message('c', { folder: 'archive' })]), false],
    ['a message in the outbox', mailboxWith([message('a'), message('o', { folder: 'outbox' })]), true],
    ['a snoozed message', mailboxWith([message('s', { folder: 'snoozed', snoozedUntil: '2026-02-01T08:00:00.000Z' })]), true],
    ['trash that never expires', mailboxWith([trashed], purging(0)), false],
    ['trash that expires', mailboxWith([trashed], purging(30)), true],
    ['expiring trash without the day it was thrown away', mailboxWith([message('t', { folder: 'trash' })], purging(30)), false],
    ['an event', mailboxWith([], { events: [meeting] }), true],
  ];
  it.each(cases)('%s: %s', (_, mailbox, expected) => {
    expect(hasTimedDuties(mailbox)).toBe(expected);
  });
});
