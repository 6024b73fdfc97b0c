import { describe, expect, it } from 'vitest';
import { DUTY_TICK_MS, nextMailDutyAt } from './duties';
import { defaultSettings } from './settings';
import { mailboxWith, message } from './testkit';
import type { Mailbox } from './types';

const NOW = Date.parse('2026-01-10T12:00:00.000Z');
const HOUR = 3_600_000;
const DAY = 24 * HOUR;
const iso = (ms: number) => new Date(ms).toISOString();
const purging = (days: number) => ({ settings: { ...defaultSettings, trashAutoPurgeDays: days } });
const trashed = (id: string, ago: number) => message(id, { folder: 'trash', trashedAt: iso(NOW - ago) });

describe('nextMailDutyAt', () => {
  const cases: [string, Mailbox, number | null, string[]?][] = [
    ['an empty mailbox', mailboxWith([]), null],
    ['only inbox, sent and archive mail', mailboxWith([message('a'), message('b', { folder: 'sent' }), message('c', { folder: 'archive' })]), null],
    ['a snooze waking in three days', mailboxWith([message('s', { folder: 'snoozed', snoozedUntil: iso(NOW + 3 * DAY) })]), NOW + 3 * DAY],
    [
      'the sooner of two snoozes',
      mailboxWith([message('s', { snoozedUntil: iso(NOW + 3 * DAY) }), message('t', { snoozedUntil: iso(NOW + HOUR) })]),
      NOW + HOUR,
    ],
    ['a snooze already due', mailboxWith([message('s', { snoozedUntil: iso(NOW - HOUR) })]), NOW - HOUR],
    ['a snooze with an unreadable time', mailboxWith([message('s', { snoozedUntil: 'luego' })]), null],
    ['an outbox message scheduled for tomorrow', mailboxWith([message('o', { folder: 'outbox', sendAt: iso(NOW + DAY) })]), NOW + DAY],
    [
      'an outbox message backing off past its schedule',
      mailboxWith([message('o', { folder: 'outbox', sendAt: iso(NOW - HOUR), sendAfter: iso(NOW + 120_000) })]),
      NOW + 120_000,
    ],
    ['an outbox message due but not gone (held or being sent)', mailboxWith([message('o', { folder: 'outbox' })]), NOW + DUTY_TICK_MS],
    ['an outbox message with an unreadable time (due)', mailboxWith([message('o', { folder: 'outbox', sendAt: 'pronto' })]), NOW + DUTY_TICK_MS],
    ['trash that never expires', mailboxWith([trashed('t', 29 * DAY)], purging(0)), null],
    ['trash expiring in 10 days: warned 2 days before', mailboxWith([trashed('t', 20 * DAY)], purging(30)), NOW + 8 * DAY],
    ['trash inside the warning days, not yet warned', mailboxWith([trashed('t', 29 * DAY)], purging(30)), NOW - DAY],
    ['trash inside the warning days, already warned', mailboxWith([trashed('t', 29 * DAY)], purging(30)), NOW + DAY, ['t']],
    ['expiring trash without the day it was thrown away', mailboxWith([message('t', { folder: 'trash' })], purging(30)), null],
    [
      'the soonest of each kind',
      mailboxWith(
        [
          message('s', { snoozedUntil: iso(NOW + 5 * DAY) }),
          message('o', { folder: 'outbox', sendAt: iso(NOW + 4 * DAY) }),
          trashed('t', 27 * DAY),
          message('a'),
        ],
        purging(30),
      ),
      NOW + DAY,
    ],
  ];
  it.each(cases)('%s', (_, mailbox, expected, noticed = []) => {
    expect(nextMailDutyAt(mailbox, NOW, new Set(noticed))).toBe(expected);
  });

  it('stops at the first duty already due', () => {
    let read = 0;
    const watched = (over: Parameters<typeof message>[1], id: string) =>
      new Proxy(message(id, over), {
        get(target, key, receiver) {
          if (key === 'folder') read++;
          return Reflect.get(target, key, receiver);
        },
      });
    const messages = [watched({ snoozedUntil: iso(NOW - 1) }, 'due'), ...Array.from({ length: 50 }, (_, i) => watched({}, `m${i}`))];
    expect(nextMailDutyAt(mailboxWith(messages), NOW)).toBe(NOW - 1);
    expect(read).toBe(1);
  });
});
