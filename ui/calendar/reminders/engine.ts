// Reminders that fall due: each fires once, can be snoozed or dismissed, and waits out do-not-disturb.
import type { Event } from '../../model/types';
import { expandOccurrences, type Occurrence } from '../model/recurrence';

export interface Reminder {
  key: string;
  eventId: string;
  occurrenceStart: string;
  occurrenceEnd: string;
  minutes: number;
  dueAt: string;
  startsAt: string;
  occurrence: Occurrence;
}

export const LOOK_BACK_MS = 15 * 60_000;
export const SNOOZE_MS = 5 * 60_000;
export const REMEMBERED = 64;
export const MAX_LOOK_AHEAD_MINUTES = 10_080;
export const DEFAULT_LEAD_MINUTES = 10;
const MINUTE = 60_000;
const SNOOZE_MARK = ':snooze-';

export function makeReminderKey(eventId: string, occurrenceStart: string, minutes: number): string {
  return `${eventId}@${occurrenceStart}:${minutes}`;
}

/**
 * The event and occurrence a notice's key points at: a reminder the engine knows, a reminder's
 * key ("<event>@<start>:<minutes>", snoozed or not) or an event's own id; null unless the event is kept.
 */
export function reminderTarget(
  key: string,
  events: readonly Pick<Event, 'id' | 'start'>[],
  known?: Pick<Reminder, 'eventId' | 'occurrenceStart'>,
): { eventId: string; occurrenceStart: string } | null {
  if (known && events.some((e) => e.id === known.eventId)) return { eventId: known.eventId, occurrenceStart: known.occurrenceStart };
  const own = events.find((e) => e.id === key);
  if (own) return { eventId: own.id, occurrenceStart: own.start };
  // Event ids may hold "@" themselves: the longest kept id the key starts with wins.
  const event = events.filter((e) => key.startsWith(`${e.id}@`)).sort((a, b) => b.id.length - a.id.length)[0];
  if (!event) return null;
  const rest = key.slice(event.id.length + 1);
  const cut = rest.indexOf(SNOOZE_MARK);
  const start = (cut < 0 ? rest : rest.slice(0, cut)).replace(/:\d+$/, '');
  return { eventId: event.id, occurrenceStart: start || event.start };
}

/** The event's lead times: its list (empty means none), else its single lead, else the default. */
export function leadTimes(event: Pick<Event, 'reminders' | 'reminder'>, defaultLead: number = DEFAULT_LEAD_MINUTES): number[] {
  if (Array.isArray(event.reminders)) return event.reminders.filter((m) => Number.isFinite(m));
  if (typeof event.reminder === 'number' && Number.isFinite(event.reminder)) return [event.reminder];
  return [defaultLead];
}

const ms = (t: Date | number) => (typeof t === 'number' ? t : t.getTime());

/** Reminders due in (since, now], ascending by due time; keys in `fired` are left out. */
export function dueReminders(
  events: readonly Event[],
  since: Date | number,
  now: Date | number,
  fired: ReadonlySet<string>,
  defaultLead: number = DEFAULT_LEAD_MINUTES,
): Reminder[] {
  const from = ms(since);
  const to = ms(now);
  if (to <= from) return [];
  const live = events.filter((e) => e.status !== 'declined');
  const leadsOf = new Map(live.map((e) => [e, leadTimes(e, defaultLead)]));
  const largest = Math.max(0, ...[...leadsOf.values()].flat());
  const ahead = Math.min(MAX_LOOK_AHEAD_MINUTES, largest);
  const found: Reminder[] = [];
  for (const event of live) {
    const leads = leadsOf.get(event)!;
    if (!leads.length) continue;
    for (const occurrence of expandOccurrences(event, from, to + ahead * MINUTE + 1)) {
      if (Date.parse(occurrence.end) <= from) continue;
      for (const minutes of leads) {
        const due = Date.parse(occurrence.start) - minutes * MINUTE;
        if (due <= from || due > to) continue;
        const key = makeReminderKey(event.id, occurrence.start, minutes);
        if (fired.has(key)) continue;
        found.push({
          key,
          eventId: event.id,
          occurrenceStart: occurrence.start,
          occurrenceEnd: occurrence.end,
          minutes,
          dueAt: new Date(due).toISOString(),
          startsAt: occurrence.start,
          occurrence,
        });
      }
    }
  }
  // A stable sort keeps the order of discovery for equal due times.
  return found.sort((a, b) => Date.parse(a.dueAt) - Date.parse(b.dueAt));
}

/** Whether the event can still bring a reminder after `now`: a series, or a single one not yet over. */
export function mayRemindAfter(event: Event, now: number): boolean {
  return event.status !== 'declined' && (Boolean(event.recurrence) || Date.parse(event.end) > now);
}

/** One per main window; nothing of it is stored. */
export class ReminderEngine {
  readonly fired = new Set<string>();
  waiting: { at: number; reminder: Reminder }[] = [];
  readonly known = new Map<string, Reminder>();
  held: Reminder[] = [];
  last: number;
  started = false;
  snoozes = 0;

  constructor(
    readonly emit: (reminder: Reminder) => void,
    readonly now: () => number = () => Date.now(),
  ) {
    this.last = this.now() - LOOK_BACK_MS;
  }

  start(events: readonly Event[], lead?: number): void {
    if (this.started) return;
    this.started = true;
    this.pass(events, lead);
  }

  tick(events: readonly Event[], lead?: number): void {
    if (this.started) this.pass(events, lead);
  }

  pass(events: readonly Event[], lead: number = DEFAULT_LEAD_MINUTES): void {
    const now = this.now();
    const back = this.waiting.filter((w) => w.at <= now).map((w) => w.reminder);
    this.waiting = this.waiting.filter((w) => w.at > now);
    const due = dueReminders(events, this.last, now, this.fired, lead);
    this.last = now;
    for (const reminder of [...back, ...due]) {
      this.remember(reminder);
      this.fired.add(reminder.key);
      this.emit(reminder);
    }
  }

  /**
   * When the next pass emits something, looking no further than `until`: a snoozed reminder
   * coming back or one falling due (possibly already past). Null when nothing does by then.
   */
  nextDue(events: readonly Event[], until: number, lead: number = DEFAULT_LEAD_MINUTES): number | null {
    if (!this.started) return null;
    let next = Infinity;
    for (const w of this.waiting) next = Math.min(next, w.at);
    const first = dueReminders(events, this.last, Math.min(until, next), this.fired, lead)[0];
    if (first) next = Math.min(next, Date.parse(first.dueAt));
    return next === Infinity ? null : next;
  }

  dismiss(key: string): void {
    this.fired.add(key);
  }

  snooze(reminder: Reminder): string {
    this.snoozes += 1;
    const cut = reminder.key.indexOf(SNOOZE_MARK);
    const key = `${cut < 0 ? reminder.key : reminder.key.slice(0, cut)}${SNOOZE_MARK}${this.snoozes}`;
    this.fired.add(reminder.key);
    const at = this.now() + SNOOZE_MS;
    this.waiting.push({ at, reminder: { ...reminder, key, dueAt: new Date(at).toISOString() } });
    return key;
  }

  pending(): number {
    return this.waiting.length;
  }

  hold(reminder: Reminder): void {
    if (!this.held.some((r) => r.key === reminder.key)) this.held.push(reminder);
  }

  release(): Reminder[] {
    const out = [...this.held].sort((a, b) => Date.parse(a.dueAt) - Date.parse(b.dueAt));
    this.held = [];
    return out;
  }

  heldCount(): number {
    return this.held.length;
  }

  remember(reminder: Reminder): void {
    this.known.delete(reminder.key);
    this.known.set(reminder.key, reminder);
    while (this.known.size > REMEMBERED) this.known.delete(this.known.keys().next().value!);
  }

  reminderOf(key: string): Reminder | undefined {
    return this.known.get(key);
  }

  snoozeByKey(key: string): string | null {
    const reminder = this.known.get(key);
    return reminder ? this.snooze(reminder) : null;
  }

  dismissByKey(key: string): void {
    this.dismiss(key);
  }
}
