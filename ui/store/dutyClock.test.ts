import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DUTY_TICK_MS } from '../model/duties';
import { defaultSettings } from '../model/settings';
import { mailboxWith, message } from '../model/testkit';
import type { Mailbox } from '../model/types';
import { DUTY_LONGEST_WAIT_MS, DUTY_SOONEST_MS, DutyClock } from './dutyClock';

const NOW = Date.parse('2026-01-10T12:00:00.000Z');
const MIN = 60_000;
const DAY = 1_440 * MIN;
const iso = (ms: number) => new Date(ms).toISOString();

function rig(mailbox: Mailbox | null, reminderAt: (now: number, until: number) => number | null = () => null) {
  const state = { mailbox, noticed: [] as string[] };
  const runs: number[] = [];
  const looks: number[] = [];
  const clock = new DutyClock(() => runs.push(Date.now()), {
    mailbox: () => state.mailbox,
    noticedTrash: () => state.noticed,
    reminderDueAt: (now, until) => (looks.push(now), reminderAt(now, until)),
  });
  return { clock, state, runs, looks };
}

/** In how many ms the armed clock runs the duties; null when it holds no timer. */
function delayOf(t: ReturnType<typeof rig>): number | null {
  t.clock.arm();
  if (vi.getTimerCount() === 0) return null;
  vi.advanceTimersToNextTimer();
  return t.runs[0] - NOW;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the duties clock', () => {
  const snoozed = (at: number, id = 's') => message(id, { folder: 'snoozed', snoozedUntil: iso(at) });
  const cases: [string, Mailbox | null, ((now: number, until: number) => number | null) | undefined, number | null][] = [
    ['no mailbox yet', null, undefined, null],
    ['nothing that time makes due', mailboxWith([message('a')]), undefined, null],
    ['a snooze in 45 s', mailboxWith([snoozed(NOW + 45_000)]), undefined, 45_000],
    ['a snooze in three days: the longest wait', mailboxWith([snoozed(NOW + 3 * DAY)]), undefined, DUTY_LONGEST_WAIT_MS],
    ['a snooze already due', mailboxWith([snoozed(NOW - MIN)]), undefined, DUTY_SOONEST_MS],
    ['an outbox message held elsewhere: the tick', mailboxWith([message('o', { folder: 'outbox' })]), undefined, DUTY_TICK_MS],
    ['a scheduled send in 2 min', mailboxWith([message('o', { folder: 'outbox', sendAt: iso(NOW + 2 * MIN) })]), undefined, 2 * MIN],
    [
      'trash warned about in 2 days',
      mailboxWith([message('t', { folder: 'trash', trashedAt: iso(NOW - 26 * DAY) })], { settings: { ...defaultSettings, trashAutoPurgeDays: 30 } }),
      undefined,
      DUTY_LONGEST_WAIT_MS,
    ],
    ['a reminder in 3 min', mailboxWith([]), (now) => now + 3 * MIN, 3 * MIN],
    ['a reminder before the snooze', mailboxWith([snoozed(NOW + 5 * MIN)]), (now) => now + 4 * MIN, 4 * MIN],
    ['a snooze before the reminder', mailboxWith([snoozed(NOW + 5 * MIN)]), (now) => now + 6 * MIN, 5 * MIN],
    ['events with no reminder in sight', mailboxWith([]), (_, until) => until, DUTY_LONGEST_WAIT_MS],
  ];
  it.each(cases)('%s', (_, mailbox, reminders, expected) => {
    expect(delayOf(rig(mailbox, reminders))).toBe(expected);
  });

  it('wakes a snooze at its moment and then rests', () => {
    const t = rig(mailboxWith([snoozed(NOW + 90_000)]));
    t.clock.arm();
    vi.advanceTimersByTime(89_999);
    expect(t.runs).toEqual([]);
    t.state.mailbox = mailboxWith([message('s')]); // what the run does
    vi.advanceTimersByTime(1);
    expect(t.runs).toEqual([NOW + 90_000]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('is set again by a change: sooner, later, or none', () => {
    const t = rig(mailboxWith([snoozed(NOW + 5 * MIN)]));
    t.clock.arm();
    t.state.mailbox = mailboxWith([snoozed(NOW + MIN)]);
    t.clock.arm();
    t.state.mailbox = mailboxWith([snoozed(NOW + 2 * MIN)]);
    t.clock.arm();
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(2 * MIN);
    expect(t.runs).toEqual([NOW + 2 * MIN]);
    t.state.mailbox = mailboxWith([]);
    t.clock.arm();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('looks again after the longest wait, so a sleep or a clock change delays a duty by no more', () => {
    const t = rig(mailboxWith([snoozed(NOW + DAY)]));
    t.clock.arm();
    vi.setSystemTime(NOW + DAY + MIN); // the machine slept, its timers did not run
    vi.advanceTimersByTime(DUTY_LONGEST_WAIT_MS);
    expect(t.runs).toEqual([NOW + DAY + MIN + DUTY_LONGEST_WAIT_MS]);
  });

  it('asks the reminders again only after a run, a change of events or settings, or when told', () => {
    const t = rig(mailboxWith([message('a')]), (now) => now + 3 * MIN);
    t.clock.arm();
    t.state.mailbox = { ...t.state.mailbox!, messages: [message('b')] };
    t.clock.arm();
    expect(t.looks).toHaveLength(1);
    t.state.mailbox = { ...t.state.mailbox, events: [] };
    t.clock.arm();
    expect(t.looks).toHaveLength(2);
    t.clock.remindersChanged();
    expect(t.looks).toHaveLength(3);
    vi.advanceTimersByTime(3 * MIN);
    expect(t.runs).toHaveLength(1);
    expect(t.looks).toHaveLength(4);
  });

  it('looks at what a run changed once it is over', () => {
    const t = rig(mailboxWith([snoozed(NOW + MIN)]));
    const clock = new DutyClock(
      () => {
        t.state.mailbox = mailboxWith([message('s'), snoozed(NOW + 3 * MIN, 'later')]);
        clock.arm(); // the store's change listener, inside the run
        t.runs.push(Date.now());
      },
      { mailbox: () => t.state.mailbox, noticedTrash: () => [], reminderDueAt: () => null },
    );
    clock.arm();
    vi.advanceTimersByTime(MIN);
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(2 * MIN - 1);
    expect(t.runs).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(t.runs).toHaveLength(2);
  });
});
