import { describe, expect, it } from 'vitest';
import { event, local, series } from '../model/testEvents';
import { dueReminders, leadTimes, makeReminderKey, mayRemindAfter, ReminderEngine, reminderTarget, type Reminder } from './engine';

const MIN = 60_000;

function rig(start: string) {
  let now = Date.parse(start);
  const fired: Reminder[] = [];
  const engine = new ReminderEngine(
    (r) => fired.push(r),
    () => now,
  );
  return { engine, fired, advance: (minutes: number) => (now += minutes * MIN), at: () => now };
}

describe('lead times and keys', () => {
  it.each([
    [{ reminders: [0, 30] }, [0, 30]],
    [{ reminders: [] }, []],
    [{ reminder: 5 }, [5]],
    [{ reminders: [15], reminder: 5 }, [15]],
    [{}, [25]],
  ])('%j gives %j', (fields, expected) => {
    expect(leadTimes(fields, 25)).toEqual(expected);
  });

  it('keys name the event, the start and the lead', () => {
    expect(makeReminderKey('ev-1', '2026-01-07T09:00:00.000Z', 10)).toBe('ev-1@2026-01-07T09:00:00.000Z:10');
  });
});

describe('dueReminders', () => {
  const meeting = event({ reminders: [10, 0] });
  it('covers (since, now] in due order, skipping fired keys and declined events', () => {
    const since = Date.parse(local(2026, 1, 7, 9, 40));
    const due = dueReminders([meeting, event({ id: 'ev-no', status: 'declined' })], since, Date.parse(local(2026, 1, 7, 10)), new Set());
    expect(due.map((r) => [r.key, r.dueAt])).toEqual([
      [makeReminderKey('ev-1', meeting.start, 10), local(2026, 1, 7, 9, 50)],
      [makeReminderKey('ev-1', meeting.start, 0), local(2026, 1, 7, 10)],
    ]);
    expect(dueReminders([meeting], since, Date.parse(local(2026, 1, 7, 10)), new Set([due[0].key])).map((r) => r.minutes)).toEqual([0]);
    // A due time equal to `since` was the previous pass's.
    expect(dueReminders([meeting], Date.parse(local(2026, 1, 7, 9, 50)), Date.parse(local(2026, 1, 7, 9, 55)), new Set())).toEqual([]);
    expect(dueReminders([meeting], since, since, new Set())).toEqual([]);
  });

  it('sees a lead of a day ahead of the occurrence, and each occurrence of a series', () => {
    const daily = series({ freq: 'daily', count: 3 }, { reminders: [1440] });
    const due = dueReminders([daily], Date.parse(local(2026, 1, 6, 9)), Date.parse(local(2026, 1, 7, 11)), new Set());
    expect(due.map((r) => r.occurrenceStart)).toEqual([local(2026, 1, 7, 10), local(2026, 1, 8, 10)]);
  });
});

describe('ReminderEngine', () => {
  it('fires each reminder once, looking 15 minutes back at start', () => {
    const t = rig(local(2026, 1, 7, 9, 55));
    const events = [event({ reminders: [10] }), event({ id: 'ev-old', start: local(2026, 1, 7, 9, 52), end: local(2026, 1, 7, 10), reminders: [10] })];
    t.engine.tick(events);
    expect(t.fired).toHaveLength(0); // not started
    t.engine.start(events);
    expect(t.fired.map((r) => r.eventId)).toEqual(['ev-old', 'ev-1']); // 09:42 then 09:50, both within the look-back
    t.engine.start(events);
    t.advance(0.5);
    t.engine.tick(events);
    t.advance(30);
    t.engine.tick(events);
    expect(t.fired).toHaveLength(2);
  });

  it('snoozes under new keys that come back five minutes later, once', () => {
    const t = rig(local(2026, 1, 7, 9, 49));
    const events = [event({ reminders: [10] })];
    t.engine.start(events);
    t.advance(1);
    t.engine.tick(events);
    const first = t.fired[0];
    const key1 = t.engine.snoozeByKey(first.key)!;
    expect(key1).toBe(`${first.key}:snooze-1`);
    expect(t.engine.pending()).toBe(1);
    t.advance(4);
    t.engine.tick(events);
    expect(t.fired).toHaveLength(1);
    t.advance(1);
    t.engine.tick(events);
    expect(t.fired.map((r) => r.key)).toEqual([first.key, key1]);
    expect(t.fired[1].dueAt).toBe(local(2026, 1, 7, 9, 55));
    expect(t.engine.snoozeByKey(key1)).toBe(`${first.key}:snooze-2`);
    expect(t.engine.snoozeByKey('unknown')).toBeNull();
    t.advance(10);
    t.engine.tick(events);
    expect(t.fired.map((r) => r.key)).toEqual([first.key, key1, `${first.key}:snooze-2`]);
  });

  it('a dismissed key never fires', () => {
    const t = rig(local(2026, 1, 7, 9, 0));
    const events = [event({ reminders: [10] })];
    t.engine.start(events);
    t.engine.dismissByKey(makeReminderKey('ev-1', events[0].start, 10));
    t.advance(60);
    t.engine.tick(events);
    expect(t.fired).toEqual([]);
  });

  it('holds reminders once per key and releases them by due time', () => {
    const t = rig(local(2026, 1, 7, 9, 0));
    const [a, b] = dueReminders([event({ reminders: [10, 30] })], Date.parse(local(2026, 1, 7, 9)), Date.parse(local(2026, 1, 7, 10)), new Set());
    t.engine.hold(b);
    t.engine.hold(a);
    t.engine.hold(b);
    expect(t.engine.heldCount()).toBe(2);
    expect(t.engine.release().map((r) => r.minutes)).toEqual([30, 10]);
    expect(t.engine.heldCount()).toBe(0);
  });

  it('remembers only the last 64 reminders', () => {
    const t = rig(local(2026, 1, 7, 9, 0));
    const base = dueReminders([event({ reminders: [10] })], 0, Date.parse(local(2026, 1, 8)), new Set())[0];
    for (let i = 0; i < 65; i++) t.engine.remember({ ...base, key: `k${i}` });
    expect(t.engine.reminderOf('k0')).toBeUndefined();
    expect(t.engine.reminderOf('k1')?.key).toBe('k1');
    expect(t.engine.reminderOf('k64')?.key).toBe('k64');
  });

  it('tells when the next pass has something: a reminder falling due or a snooze coming back, within the horizon', () => {
    const t = rig(local(2026, 1, 7, 9, 0));
    const events = [event({ reminders: [10] }), event({ id: 'ev-2', start: local(2026, 1, 7, 9, 20), end: local(2026, 1, 7, 9, 30), reminders: [5] })];
    const horizon = (minutes: number) => t.at() + minutes * MIN;
    expect(t.engine.nextDue(events, horizon(600))).toBeNull(); // not started
    t.engine.start(events);
    expect(t.engine.nextDue(events, horizon(600))).toBe(Date.parse(local(2026, 1, 7, 9, 15)));
    expect(t.engine.nextDue(events, horizon(10))).toBeNull();
    t.advance(16);
    // Due since the last pass, not yet fired.
    expect(t.engine.nextDue(events, horizon(10))).toBe(Date.parse(local(2026, 1, 7, 9, 15)));
    t.engine.tick(events);
    const snoozed = t.engine.snoozeByKey(t.fired[0].key);
    expect(snoozed).not.toBeNull();
    expect(t.engine.nextDue(events, horizon(600))).toBe(Date.parse(local(2026, 1, 7, 9, 21)));
    t.advance(5);
    t.engine.tick(events);
    expect(t.engine.nextDue(events, horizon(600))).toBe(Date.parse(local(2026, 1, 7, 9, 50)));
  });

  it.each([
    ['a single event not yet over', {}, true],
    ['a single event over', { start: local(2026, 1, 7, 7), end: local(2026, 1, 7, 8) }, false],
    ['a declined event', { status: 'declined' as const }, false],
    ['a series begun long ago', { start: local(2025, 1, 7, 7), end: local(2025, 1, 7, 8), recurrence: { freq: 'weekly' as const, interval: 1 } }, true],
  ])('%s may remind after 09:00: %s', (_, over, expected) => {
    expect(mayRemindAfter(event(over), Date.parse(local(2026, 1, 7, 9)))).toBe(expected);
  });
});

describe('the event a notice key points at', () => {
  const events = [
    { id: 'a', start: '2026-01-05T08:00:00.000Z' },
    { id: 'a@x.example', start: '2026-01-05T09:00:00.000Z' },
  ];
  it.each([
    ['a reminder key', 'a@2026-01-05T08:00:00.000Z:10', { eventId: 'a', occurrenceStart: '2026-01-05T08:00:00.000Z' }],
    [
      'a snoozed key of an id holding "@"',
      'a@x.example@2026-01-12T09:00:00.000Z:0:snooze-3',
      { eventId: 'a@x.example', occurrenceStart: '2026-01-12T09:00:00.000Z' },
    ],
    ["an event's own id", 'a@x.example', { eventId: 'a@x.example', occurrenceStart: '2026-01-05T09:00:00.000Z' }],
    ['an event no longer kept', 'gone@2026-01-05T08:00:00.000Z:10', null],
    ["a message's id", 'msg-0032', null],
  ])('%s', (_name, key, target) => {
    expect(reminderTarget(key, events)).toEqual(target);
  });
  it('prefers what the engine knows of the key', () => {
    expect(reminderTarget('opaque', events, { eventId: 'a', occurrenceStart: 'x' })).toEqual({ eventId: 'a', occurrenceStart: 'x' });
  });
});
