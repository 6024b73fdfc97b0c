// Calendar and reminder actions: events kept, invitations mailed and answered, the calendar's
// view state, and the main window's reminder engine.
import { cancellationBody, eventAttachments, invitationBody, invitationDraft, invitationSubject, replyBody } from '../../calendar/invitations/mail';
import { eventUid, invitationIcs, replyIcs } from '../../calendar/ical/writeIcs';
import { leadTimes, makeReminderKey, mayRemindAfter, ReminderEngine, type Reminder } from '../../calendar/reminders/engine';
import { selfPerson } from '../../model/mailbox';
import { detachOccurrence } from '../../model/eventSave';
import { putEvent, removeEvent } from '../../model/operations';
import { buildSentMessage, placeSent } from '../../model/sent';
import type { Draft, Event, EventStatus, Mailbox } from '../../model/types';
import { languageOf } from '../../i18n/lookup';
import { foldText } from '../../shared/text';
import type { StoreContext } from '../context';

export type EventAnswer = Exclude<EventStatus, 'invited'>;

/** What taking an invitation into the calendar did; "ask" leaves the stored event alone until the user agrees. */
export type TakeOutcome = 'added' | 'replaced' | 'ask' | 'none';

const newEventId = () => `ev-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 6).padEnd(4, '0')}`;

export function calendarActions(ctx: StoreContext) {
  const { get, set, env } = ctx;
  const mutate = (op: (m: Mailbox) => Mailbox) => get().mutate(op);
  let engine: ReminderEngine | null = null;

  const findEvent = (id: string) => get().mailbox?.events.find((e) => e.id === id);
  const accountOf = (mailbox: Mailbox, accountId: string) => mailbox.accounts.find((a) => a.id === accountId) ?? mailbox.accounts[0];

  /** The draft as a message in the outbox, sent at once; false when it cannot become one. */
  async function sendDraftNow(draft: Draft): Promise<boolean> {
    const mailbox = get().mailbox;
    if (!mailbox) return false;
    // Sent ids come from the clock; two sends in one millisecond must not share one.
    let at = Date.now();
    while (mailbox.messages.some((m) => m.id === `sent-${at}`)) at++;
    const message = buildSentMessage(mailbox, draft, new Date(at));
    if (!message) return false;
    mutate((m) => placeSent(m, { ...message, folder: 'outbox', unread: true }, draft));
    await get().sendOne(message.id);
    return true;
  }

  const actions = {
    /**
     * Takes the invitation of a message into the calendar. A stored event with the same UID is
     * replaced only when the letter comes from its organiser, or when `replace` says the user agreed.
     */
    async addEventFromMessage(messageId: string, options: { replace?: boolean } = {}): Promise<TakeOutcome> {
      const mailbox = get().mailbox;
      const message = mailbox?.messages.find((m) => m.id === messageId);
      if (!mailbox || !message) return 'none';
      const account = mailbox.accounts.find((a) => a.id === message.accountId);
      // The calendar file reader is large and only ever needed here.
      const [{ fetchIcsOfMessage }, { eventFromMessage }] = await Promise.all([
        import('../../calendar/invitations/fetchIcs'),
        import('../../calendar/invitations/fromMessage'),
      ]);
      const ics = await fetchIcsOfMessage(message, account, env.attachmentBytes);
      const taken = eventFromMessage(message, account?.color ?? 'var(--calendar)', account?.email ?? '', ics);
      if (!taken || !get().mailbox) return 'none';
      const old = findEvent(taken.id);
      const sameLetter = old?.linkedMessageId === message.id;
      if (old && !sameLetter && !options.replace && foldText(old.organizer?.email ?? '') !== foldText(message.from.email)) return 'ask';
      const meeting = taken.meeting ?? old?.meeting;
      const event: Event = {
        ...taken,
        ...(meeting ? { meeting } : {}),
        ...(old?.createdAt ? { createdAt: old.createdAt } : {}),
        updatedAt: new Date().toISOString(),
      };
      mutate((m) => putEvent(m, event));
      return old ? 'replaced' : 'added';
    },
    /** Takes the invitation in (when it is not yet) and answers it; false when nothing could be answered. */
    async answerInvitation(messageId: string, answer: EventAnswer, options: { replace?: boolean } = {}): Promise<TakeOutcome> {
      const outcome = await actions.addEventFromMessage(messageId, options);
      if (outcome === 'ask' || outcome === 'none') return outcome;
      const event = get().mailbox?.events.find((e) => e.linkedMessageId === messageId);
      if (event) await actions.respondToEvent(event.id, answer);
      return outcome;
    },
    upsertEvent(event: Event) {
      if (get().mailbox) mutate((m) => putEvent(m, event));
    },
    deleteEvent(id: string) {
      if (get().mailbox) mutate((m) => removeEvent(m, id));
    },
    /**
     * One occurrence edited alone: the series skips it and a single event with the series' UID
     * and sequence carries the change. With `invite`, an invited series' guests get that single
     * event as the change of that one occurrence.
     */
    async editOccurrence(eventId: string, occurrenceStart: string, changes: Partial<Event>, options: { invite?: boolean } = {}): Promise<string | null> {
      const found = findEvent(eventId);
      if (!found?.recurrence) return null;
      const { series, single } = detachOccurrence(found, occurrenceStart, changes, newEventId(), new Date());
      mutate((m) => putEvent(putEvent(m, series), single));
      if (options.invite && found.invitedAt) await actions.inviteEvent(single.id);
      return single.id;
    },
    async inviteEvent(eventId: string, options: { cancel?: boolean } = {}): Promise<void> {
      const mailbox = get().mailbox;
      const event = findEvent(eventId);
      if (!mailbox || !event) return;
      const recipients = [...event.attendees, ...(event.optionalAttendees ?? [])];
      if (!recipients.length) return;
      const account = accountOf(mailbox, event.accountId);
      const organizer = event.organizer ?? (account ? selfPerson(account) : undefined);
      if (!organizer) return;
      const sequence = (event.sequence ?? 0) + (event.invitedAt ? 1 : 0);
      const now = new Date();
      const cancel = Boolean(options.cancel);
      const text = invitationIcs(event, { organizer, sequence, now, cancel });
      const language = languageOf(mailbox.settings.language);
      const draft = invitationDraft(mailbox, text, {
        to: recipients.map((p) => p.email),
        subject: invitationSubject(event, cancel),
        body: cancel ? cancellationBody(event, language) : invitationBody(event, language),
        name: cancel ? 'cancelacion.ics' : 'invitacion.ics',
        ...(account ? { accountId: account.id } : {}),
        inline: event.descriptionImages ?? [],
        attachments: eventAttachments(event),
      });
      if (!draft || !buildSentMessage(mailbox, draft, now)) return;
      mutate((m) => putEvent(m, { ...event, icsUid: eventUid(event), sequence, invitedAt: now.toISOString() }));
      await sendDraftNow(draft);
    },
    async respondToEvent(eventId: string, answer: EventAnswer): Promise<void> {
      const mailbox = get().mailbox;
      const event = findEvent(eventId);
      if (!mailbox || !event) return;
      const account = accountOf(mailbox, event.accountId);
      const now = new Date();
      mutate((m) => putEvent(m, { ...event, status: answer, updatedAt: now.toISOString() }));
      if (!account) return;
      const me = selfPerson(account);
      const own = me.email.toLowerCase();
      const recipient = event.organizer ?? event.attendees.find((p) => p.email.toLowerCase() !== own);
      if (!recipient) return;
      const text = replyIcs(event, { organizer: recipient, attendee: me, response: answer, sequence: event.sequence ?? 0, now });
      const draft = invitationDraft(mailbox, text, {
        to: [recipient.email],
        subject: `Re: ${event.title}`,
        body: replyBody(event, answer, languageOf(mailbox.settings.language)),
        name: 'respuesta.ics',
        accountId: account.id,
      });
      if (draft) await sendDraftNow(draft);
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

    /** The reminder duty of the main window; other windows keep no engine. */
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
    /** When the reminder duty next has work: the moment found before `until`, `until` while a later one may come, null when none can. */
    reminderDueAt(now: number, until: number): number | null {
      const mailbox = get().mailbox;
      if (!mailbox || !engine) return null;
      if (engine.heldCount() > 0 && !mailbox.settings.doNotDisturb) return now;
      const next = engine.nextDue(mailbox.events, until, mailbox.settings.calendarLeadMinutes);
      if (next !== null) return next;
      return engine.pending() > 0 || mailbox.events.some((e) => mayRemindAfter(e, now)) ? until : null;
    },
    deliverReminder(reminder: Reminder) {
      const mailbox = get().mailbox;
      if (!mailbox) return;
      if (mailbox.settings.doNotDisturb) {
        engine?.hold(reminder);
        return;
      }
      const event = mailbox.events.find((e) => e.id === reminder.eventId);
      if (!event || event.status === 'declined') return;
      env.remind(reminder, event, mailbox.settings);
    },
    snoozeReminder(key: string): string | null {
      const snoozed = engine?.snoozeByKey(key) ?? null;
      if (snoozed) ctx.dutiesChanged();
      return snoozed;
    },
    dismissReminder(key: string) {
      engine?.dismissByKey(key);
    },
    /** Snoozes an occurrence from the calendar; accepts the event or its id. Answers the new key, or null. */
    snoozeOccurrence(eventOrId: Event | string, start: string, end: string): string | null {
      const mailbox = get().mailbox;
      const event = typeof eventOrId === 'string' ? mailbox?.events.find((e) => e.id === eventOrId) : eventOrId;
      if (!mailbox || !engine || !event) return null;
      const minutes = leadTimes(event, mailbox.settings.calendarLeadMinutes)[0] ?? 0;
      const key = engine.snooze({
        key: makeReminderKey(event.id, start, minutes),
        eventId: event.id,
        occurrenceStart: start,
        occurrenceEnd: end,
        minutes,
        dueAt: new Date().toISOString(),
        startsAt: start,
        occurrence: { id: `${event.id}@${start}`, seriesId: event.id, start, end, recurrent: Boolean(event.recurrence) },
      });
      ctx.dutiesChanged();
      return key;
    },
    reminderByKey(key: string): Reminder | undefined {
      return engine?.reminderOf(key);
    },
  };
  return actions;
}
