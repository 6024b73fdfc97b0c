// Calendar and reminder actions: events kept, invitations mailed and answered, the calendar's
// view state, and the main window's reminder engine.
import { putEvent, removeEvent } from '../../model/operations';
import type { Event, EventStatus, Mailbox } from '../../model/types';
import { detachSeries, skipOccurrence } from '../../calendar/model/recurrence';
import { leadTimes, makeReminderKey, ReminderEngine, type Reminder } from '../../calendar/reminders/engine';
import type { StoreContext } from '../context';

export type EventAnswer = Exclude<EventStatus, 'invited'>;

/** What taking an invitation into the calendar did; "ask" leaves the stored event alone until the user agrees. */
export type TakeOutcome = 'added' | 'replaced' | 'ask' | 'none';

export function calendarActions(ctx: StoreContext) {
  const { get, set } = ctx;
  const mutate = (op: (m: Mailbox) => Mailbox) => get().mutate(op);
  let engine: ReminderEngine | null = null;

  const actions = {
    async addEventFromMessage(messageId: string, _options: { replace?: boolean } = {}): Promise<TakeOutcome> {
      void messageId;
      return 'none';
    },
    upsertEvent(event: Event) {
      if (get().mailbox) mutate((m) => putEvent(m, event));
    },
    deleteEvent(id: string) {
      if (get().mailbox) mutate((m) => removeEvent(m, id));
    },
    /** One occurrence edited alone: the series skips it and a new single event carries the change. */
    editOccurrence(eventId: string, occurrenceStart: string, changes: Partial<Event>): string | null {
      const series = get().mailbox?.events.find((e) => e.id === eventId);
      if (!series?.recurrence) return null;
      const id = `ev-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 6).padEnd(4, '0')}`;
      const { icsUid: _uid, sequence: _sequence, invitedAt: _invitedAt, ...rest } = detachSeries(series);
      const single: Event = { ...rest, ...changes, id };
      mutate((m) => putEvent(putEvent(m, skipOccurrence(series, occurrenceStart)), single));
      return id;
    },
    async inviteEvent(eventId: string, _options: { cancel?: boolean } = {}): Promise<void> {
      void eventId;
    },
    async respondToEvent(eventId: string, answer: EventAnswer): Promise<void> {
      const event = get().mailbox?.events.find((e) => e.id === eventId);
      if (!event) return;
      mutate((m) => putEvent(m, { ...event, status: answer, updatedAt: new Date().toISOString() }));
    },

    setCalendarAnchor(anchor: string) {
      set({ calendarAnchor: anchor });
    },
    setCalendarMode(mode: string) {
      set({ calendarMode: mode });
    },
    setCalendarRail(tab: string) {
      set({ calendarRail: tab });
    },
    focusCalendarEvent(eventId: string, occurrenceStart?: string) {
      set({ page: 'calendar', calendarFocus: { eventId, occurrenceStart: occurrenceStart ?? '', nonce: Date.now() + Math.random() } });
    },
    clearCalendarFocus() {
      set({ calendarFocus: null });
    },

    tickReminders() {
      const mailbox = get().mailbox;
      if (!mailbox || ctx.role !== 'main') return;
      const lead = mailbox.settings.calendarLeadMinutes;
      if (!engine) {
        engine = new ReminderEngine((reminder) => actions.deliverReminder(reminder));
        engine.start(mailbox.events, lead);
        return;
      }
      engine.tick(mailbox.events, lead);
      if (!get().mailbox?.settings.doNotDisturb) for (const reminder of engine.release()) actions.deliverReminder(reminder);
    },
    deliverReminder(reminder: Reminder) {
      const mailbox = get().mailbox;
      if (!mailbox || !engine) return;
      if (mailbox.settings.doNotDisturb) {
        engine.hold(reminder);
        return;
      }
      const event = mailbox.events.find((e) => e.id === reminder.eventId);
      if (!event || event.status === 'declined') return;
    },
    snoozeReminder(key: string): string | null {
      return engine?.snoozeByKey(key) ?? null;
    },
    dismissReminder(key: string) {
      engine?.dismissByKey(key);
    },
    snoozeOccurrence(eventOrId: Event | string, start: string, end: string): string | null {
      const mailbox = get().mailbox;
      const event = typeof eventOrId === 'string' ? mailbox?.events.find((e) => e.id === eventOrId) : eventOrId;
      if (!mailbox || !engine || !event) return null;
      const minutes = leadTimes(event, mailbox.settings.calendarLeadMinutes)[0] ?? 0;
      return engine.snooze({
        key: makeReminderKey(event.id, start, minutes),
        eventId: event.id,
        occurrenceStart: start,
        occurrenceEnd: end,
        minutes,
        dueAt: new Date().toISOString(),
        startsAt: start,
        occurrence: { id: `${event.id}@${start}`, seriesId: event.id, start, end, recurrent: Boolean(event.recurrence) },
      });
    },
    reminderByKey(key: string): Reminder | undefined {
      return engine?.reminderOf(key);
    },
  };
  return actions;
}
