import { describe, expect, it, vi } from 'vitest';
import { createByteSource, type FileCalls } from '../../attachments/bytes';
import { icsOfDataUrl } from '../../calendar/invitations/fromMessage';
import { parseInvitation } from '../../calendar/ical/readInvite';
import { event, local, series } from '../../calendar/model/testEvents';
import { reminderDelivery } from '../../calendar/reminders/deliver';
import { account, message, person } from '../../model/testkit';
import type { Event, Mailbox, Message } from '../../model/types';
import type { NoticeServices } from '../../notices/route';
import type { Notice } from '../../notices/notice';
import { unknownPresence } from '../../notices/policy';
import { baseMailbox, fakeClockPerTest, flush, RecordingSeed, started } from '../testEnv';
import { MemoryMailboxStore } from '../../replica/stores';

fakeClockPerTest(new Date(local(2026, 1, 5, 9)));

class SendingSeed extends RecordingSeed {
  sent: Message[] = [];
  async send(m: Message) {
    this.sent.push(m);
    return { ok: true };
  }
}

const me = account('acc-1', { email: 'yo@pelmora.example', fromName: 'Yo' });
const organizerAddress = 'marta@contoso.example';

function invitationText(over: { uid?: string; sequence?: number; method?: string; summary?: string } = {}) {
  return [
    'BEGIN:VCALENDAR',
    `METHOD:${over.method ?? 'REQUEST'}`,
    'BEGIN:VEVENT',
    `UID:${over.uid ?? 'meet-1@contoso.example'}`,
    `SEQUENCE:${over.sequence ?? 3}`,
    'DTSTART:20260115T090000Z',
    'DTEND:20260115T100000Z',
    `SUMMARY:${over.summary ?? 'Revisión'}`,
    `ORGANIZER;CN=Marta:mailto:${organizerAddress}`,
    'ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:yo@pelmora.example',
    'ATTENDEE;PARTSTAT=ACCEPTED:mailto:bo@contoso.example',
    'END:VEVENT',
    'END:VCALENDAR',
    '',
  ].join('\r\n');
}

const dataUrl = (text: string) => `data:text/calendar;base64,${Buffer.from(text, 'utf8').toString('base64')}`;

function invitationMessage(id: string, text: string, from = organizerAddress, withBytes = true): Message {
  return message(id, {
    from: person(from, 'Marta'),
    subject: 'Invitación: Revisión',
    attachments: [
      { id: `${id}-att-1`, name: 'invite.ics', mime: 'text/calendar', size: text.length, kind: 'calendar', ...(withBytes ? { file: dataUrl(text) } : {}) },
    ],
    remote: { folder: 'INBOX', uid: 7, uidValidity: 1 },
  });
}

async function rig(mailbox: Mailbox, over: Parameters<typeof started>[1] = {}) {
  const transport = new SendingSeed(new MemoryMailboxStore(mailbox));
  const t = await started(mailbox, { transport, ...over });
  return { ...t, transport, state: () => t.mail.getState() };
}

const sentIcs = (m: Message) => icsOfDataUrl(m.attachments[0].file!)!;
const icsLines = (text: string) => text.replace(/\r\n[ \t]/g, '').split('\r\n');

describe('taking invitations', () => {
  it('adds the event with the own answer, the organiser and the sequence', async () => {
    const t = await rig(baseMailbox([invitationMessage('m1', invitationText())], { accounts: [me] }));
    expect(await t.state().addEventFromMessage('m1')).toBe('added');
    const ev = t.state().mailbox!.events[0];
    expect(ev).toMatchObject({ id: 'ev-meet-1@contoso.example', icsUid: 'meet-1@contoso.example', sequence: 3, status: 'invited', linkedMessageId: 'm1' });
    expect(ev.organizer?.email).toBe(organizerAddress);
    expect(ev.attendees.map((p) => p.email)).toEqual(['bo@contoso.example']);
    expect(await t.state().addEventFromMessage('gone')).toBe('none');
  });

  it('fetches the calendar file of synced mail: the cache first, then the server', async () => {
    const calls: string[] = [];
    const files: FileCalls = {
      desktop: () => true,
      cacheRead: async () => (calls.push('cache'), null),
      cacheWrite: async () => (calls.push('write'), '/tmp/x'),
      serverPart: async (_args, folder, uid, index) => (calls.push(`server ${folder} ${uid} ${index}`), Buffer.from(invitationText()).toString('base64')),
      open: async () => true,
    };
    const imapAccount = {
      ...me,
      servers: {
        imap: { host: '127.0.0.1', port: 1143, security: 'none' as const, user: 'yo' },
        smtp: { host: '127.0.0.1', port: 1025, security: 'none' as const, user: 'yo' },
      },
    };
    const t = await rig(baseMailbox([invitationMessage('m1', invitationText(), organizerAddress, false)], { accounts: [imapAccount as never] }), {
      attachmentBytes: createByteSource(files),
    });
    expect(await t.state().addEventFromMessage('m1')).toBe('added');
    expect(calls).toEqual(['cache', 'server INBOX 7 1', 'write']);
    expect(t.state().mailbox!.events[0].title).toBe('Revisión');
  });

  it('replaces a stored event only for its organiser, else asks', async () => {
    const stored = { ...event({ id: 'ev-meet-1@contoso.example', createdAt: '2025-12-01T00:00:00.000Z' }), organizer: person(organizerAddress) };
    const messages = [
      invitationMessage('from-organiser', invitationText({ summary: 'Nueva' })),
      invitationMessage('from-stranger', invitationText({ summary: 'Falsa' }), 'eve@evil.example'),
    ];
    const t = await rig(baseMailbox(messages, { accounts: [me], events: [stored] }));
    expect(await t.state().addEventFromMessage('from-stranger')).toBe('ask');
    expect(t.state().mailbox!.events[0].title).toBe('Reunión');
    expect(await t.state().addEventFromMessage('from-organiser')).toBe('replaced');
    expect(t.state().mailbox!.events[0]).toMatchObject({ title: 'Nueva', createdAt: '2025-12-01T00:00:00.000Z' });
    expect(await t.state().addEventFromMessage('from-stranger', { replace: true })).toBe('replaced');
    expect(t.state().mailbox!.events).toHaveLength(1);
  });

  it('taking the same letter again replaces its event without asking', async () => {
    const sample = message('s1', { invite: { title: 'Café', start: local(2026, 2, 1, 10), end: local(2026, 2, 1, 11), location: '' } });
    const t = await rig(baseMailbox([sample], { accounts: [me] }));
    expect(await t.state().addEventFromMessage('s1')).toBe('added');
    t.state().upsertEvent({ ...t.state().mailbox!.events[0], status: 'declined' });
    expect(await t.state().addEventFromMessage('s1')).toBe('replaced');
    expect(t.state().mailbox!.events.map((e) => [e.id, e.status])).toEqual([['ev-from-s1', 'invited']]);
  });
});

describe('sending invitations and answers', () => {
  const guests = event({ attendees: [person('bo@example.test', 'Bo')], optionalAttendees: [person('cy@example.test', 'Cy')] });

  it('invites with SEQUENCE 0, then 1, then 2, to every guest, through the outbox', async () => {
    const t = await rig(baseMailbox([], { accounts: [me], events: [guests] }));
    for (let i = 0; i < 3; i++) {
      await t.state().inviteEvent('ev-1');
      vi.advanceTimersByTime(1000);
    }
    expect(t.transport.sent.map((m) => icsLines(sentIcs(m)).find((l) => l.startsWith('SEQUENCE')))).toEqual(['SEQUENCE:0', 'SEQUENCE:1', 'SEQUENCE:2']);
    const [first] = t.transport.sent;
    expect(first.to.map((p) => p.email)).toEqual(['bo@example.test', 'cy@example.test']);
    expect(first.subject).toBe('Invitación: Reunión');
    expect(first.attachments[0]).toMatchObject({ name: 'invitacion.ics', mime: 'text/calendar; charset=utf-8; method=REQUEST' });
    expect(t.state().mailbox!.events[0]).toMatchObject({ icsUid: 'ev-ev-1@pelmora', sequence: 2 });
    expect(t.state().mailbox!.messages.filter((m) => m.folder === 'sent')).toHaveLength(3);
  });

  it('cancels with the cancellation file and does nothing without guests', async () => {
    const t = await rig(baseMailbox([], { accounts: [me], events: [guests, event({ id: 'alone' })] }));
    await t.state().inviteEvent('alone');
    await t.state().inviteEvent('ev-1', { cancel: true });
    expect(t.transport.sent).toHaveLength(1);
    expect(t.transport.sent[0].subject).toBe('Cancelado: Reunión');
    expect(icsLines(sentIcs(t.transport.sent[0]))).toEqual(expect.arrayContaining(['METHOD:CANCEL', 'STATUS:CANCELLED']));
  });

  it('answers the organiser only, naming the invitation UID and sequence', async () => {
    const t = await rig(baseMailbox([invitationMessage('m1', invitationText())], { accounts: [me] }));
    expect(await t.state().answerInvitation('m1', 'accepted')).toBe('added');
    expect(t.transport.sent).toHaveLength(1);
    const reply = t.transport.sent[0];
    expect(reply.to.map((p) => p.email)).toEqual([organizerAddress]);
    expect(reply.subject).toBe('Re: Revisión');
    expect(reply.body.join('\n\n')).toBe('Acepto la invitación.\n\nRevisión');
    const ics = sentIcs(reply);
    expect(icsLines(ics)).toEqual(expect.arrayContaining(['METHOD:REPLY', 'UID:meet-1@contoso.example', 'SEQUENCE:3']));
    expect(parseInvitation(ics)?.attendees).toEqual([{ contact: expect.objectContaining({ email: 'yo@pelmora.example' }), partstat: 'accepted' }]);
    expect(t.state().mailbox!.events[0].status).toBe('accepted');
  });

  it('stores the answer even when there is nobody to send it to', async () => {
    const t = await rig(baseMailbox([], { accounts: [me], events: [event()] }));
    await t.state().respondToEvent('ev-1', 'declined');
    expect(t.state().mailbox!.events[0].status).toBe('declined');
    expect(t.transport.sent).toHaveLength(0);
  });

  it('an occurrence edited alone keeps the series UID and goes to the guests as the change of that occurrence', async () => {
    const weekly = series(
      { freq: 'weekly', count: 4 },
      { attendees: [person('bo@example.test', 'Bo')], icsUid: 'series@pelmora', sequence: 1, invitedAt: '2026-01-01T00:00:00.000Z' },
    );
    const t = await rig(baseMailbox([], { accounts: [me], events: [weekly] }));
    const moved = local(2026, 1, 14, 10);
    const id = await t.state().editOccurrence('ev-1', moved, { title: 'Movida', start: local(2026, 1, 14, 12), end: local(2026, 1, 14, 13) }, { invite: true });
    const events = t.state().mailbox!.events;
    const single = events.find((e) => e.id === id)!;
    expect(single).toMatchObject({ title: 'Movida', icsUid: 'series@pelmora', recurrenceId: moved });
    expect(single.recurrence).toBeUndefined();
    expect(events.find((e) => e.id === 'ev-1')?.recurrence?.exceptions).toEqual([moved]);
    expect(t.transport.sent).toHaveLength(1);
    const stamp = (iso: string) => iso.replace(/[-:]/g, '').replace('.000', '');
    expect(icsLines(sentIcs(t.transport.sent[0]))).toEqual(
      expect.arrayContaining(['UID:series@pelmora', 'SEQUENCE:2', `RECURRENCE-ID:${stamp(moved)}`, `DTSTART:${stamp(local(2026, 1, 14, 12))}`]),
    );
  });
});

describe('reminders in the store', () => {
  function services(desktop = false) {
    const stack: Notice[] = [];
    const route: NoticeServices = {
      desktop: () => desktop,
      notifyShow: async () => false,
      eventNotifyShow: async () => false,
      sessionLocked: async () => false,
      showSystem: async () => 'unsupported' as never,
      presence: () => null,
      readPresence: async () => unknownPresence,
      windowFocused: () => true,
      stack: { push: (n) => void stack.push(n) },
      queue: { add: () => true },
      now: () => Date.now(),
    };
    return { route, stack };
  }
  const soon = (id: string, minute: number, over: Partial<Event> = {}) =>
    event({ id, title: id, start: local(2026, 1, 5, 9, minute), end: local(2026, 1, 5, 10), reminders: [0], ...over });

  it('fires each due reminder once as an event notice, and declined events stay silent', async () => {
    const { route, stack } = services();
    await rig(baseMailbox([], { accounts: [me], events: [soon('a', 1), soon('b', 1, { status: 'declined' })] }), { remind: reminderDelivery(route) });
    expect(stack).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(60_000);
    await flush();
    expect(stack.map((n) => [n.content.kind, n.content.subject, n.content.when])).toEqual([['event', 'a', 'ahora']]);
    expect((stack[0].content as unknown as { reminderKey: string }).reminderKey).toBe(`a@${local(2026, 1, 5, 9, 1)}:0`);
    await vi.advanceTimersByTimeAsync(120_000);
    await flush();
    expect(stack).toHaveLength(1);
  });

  it('wakes for a reminder at its minute', async () => {
    const { route, stack } = services();
    await rig(baseMailbox([], { accounts: [me], events: [soon('a', 1)] }), { remind: reminderDelivery(route) });
    await vi.advanceTimersByTimeAsync(59_999);
    await flush();
    expect(stack).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    expect(stack).toHaveLength(1);
  });

  it('keeps no timer while every event is over, and wakes for one added', async () => {
    const { route, stack } = services();
    const over = event({ id: 'past', start: local(2026, 1, 5, 8), end: local(2026, 1, 5, 8, 30), reminders: [0] });
    const t = await rig(baseMailbox([], { accounts: [me], events: [over] }), { remind: reminderDelivery(route) });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(vi.getTimerCount()).toBe(0);
    t.state().upsertEvent(soon('a', 30));
    await vi.advanceTimersByTimeAsync(Date.parse(local(2026, 1, 5, 9, 30)) - Date.now() - 1);
    await flush();
    expect(stack).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    expect(stack.map((n) => n.content.subject)).toEqual(['a']);
  });

  it('holds reminders during do-not-disturb and releases them in due order', async () => {
    const { route, stack } = services();
    const t = await rig(baseMailbox([], { accounts: [me], events: [soon('late', 2), soon('early', 1)] }), { remind: reminderDelivery(route) });
    t.state().setSettings({ doNotDisturb: true });
    await vi.advanceTimersByTimeAsync(150_000);
    await flush();
    expect(stack).toHaveLength(0);
    t.state().setSettings({ doNotDisturb: false });
    await vi.advanceTimersByTimeAsync(30_000);
    await flush();
    expect(stack.map((n) => n.content.subject)).toEqual(['early', 'late']);
  });

  it('snoozes by key and by occurrence; only the main window keeps an engine', async () => {
    const { route, stack } = services();
    const t = await rig(baseMailbox([], { accounts: [me], events: [soon('a', 1)] }), { remind: reminderDelivery(route) });
    await vi.advanceTimersByTimeAsync(60_000);
    await flush();
    const key = `a@${local(2026, 1, 5, 9, 1)}:0`;
    expect(t.state().reminderByKey(key)?.eventId).toBe('a');
    expect(t.state().snoozeReminder(key)).toBe(`${key}:snooze-1`);
    expect(t.state().snoozeReminder('nope')).toBeNull();
    expect(t.state().snoozeOccurrence('a', local(2026, 1, 5, 9, 1), local(2026, 1, 5, 10))).toBe(`${key}:snooze-2`);
    await vi.advanceTimersByTimeAsync(300_000);
    await flush();
    expect(stack.map((n) => n.content.key)).toEqual([`event-${key}`, `event-${key}:snooze-1`, `event-${key}:snooze-2`]);

    const letter = await rig(baseMailbox([], { accounts: [me], events: [soon('a', 1)] }), { remind: reminderDelivery(route), search: '?letter=x' });
    letter.state().tickReminders();
    expect(letter.state().snoozeOccurrence('a', local(2026, 1, 5, 9, 1), local(2026, 1, 5, 10))).toBeNull();
  });

  it("a reminder notice's snooze and dismiss reach the engine, and opening it shows the event", async () => {
    const { route, stack } = services();
    let clicked: (key: string) => void = () => undefined;
    const t = await rig(baseMailbox([message('m1')], { accounts: [me], events: [soon('a@x.example', 1)] }), {
      remind: reminderDelivery(route),
      onNotificationClick: (handler) => (clicked = handler),
    });
    await vi.advanceTimersByTimeAsync(60_000);
    await flush();
    const key = `a@x.example@${local(2026, 1, 5, 9, 1)}:0`;
    expect(stack.map((n) => n.content.key)).toEqual([`event-${key}`]);

    t.fire('notice:action', { key, action: 'snooze' }, 'event-notify');
    await vi.advanceTimersByTimeAsync(300_000);
    await flush();
    expect(stack.map((n) => n.content.key)).toEqual([`event-${key}`, `event-${key}:snooze-1`]);
    const dismissed: string[] = [];
    t.mail.setState({ dismissReminder: (k: string) => void dismissed.push(k) } as never);
    t.fire('notice:action', { key: `${key}:snooze-1`, action: 'dismiss' }, 'event-notify');
    t.fire('notice:action', { key, action: 'open-sesame' }, 'event-notify');
    expect(dismissed).toEqual([`${key}:snooze-1`]);

    const focus = () => [t.state().page, t.state().calendarFocus?.eventId, t.state().calendarFocus?.occurrenceStart];
    t.fire('notice:open', { key: `${key}:snooze-1` }, 'event-notify');
    expect(focus()).toEqual(['calendar', 'a@x.example', local(2026, 1, 5, 9, 1)]);
    const opened = t.state().calendarFocus!.nonce;
    t.state().setPage('mail');
    clicked(key);
    expect(focus()).toEqual(['calendar', 'a@x.example', local(2026, 1, 5, 9, 1)]);
    // The same event asked for again in the same instant is still revealed again.
    expect(t.state().calendarFocus!.nonce).not.toBe(opened);
    // A message's key still opens the message.
    clicked('m1');
    expect([t.state().page, t.state().openId]).toEqual(['mail', 'm1']);
  });

  it('keeps events and the calendar view state', async () => {
    const t = await rig(baseMailbox([], { accounts: [me], events: [event()] }));
    t.state().upsertEvent(event({ title: 'Cambiada' }));
    t.state().upsertEvent(event({ id: 'ev-2' }));
    expect(t.state().mailbox!.events.map((e) => [e.id, e.title])).toEqual([
      ['ev-1', 'Cambiada'],
      ['ev-2', 'Reunión'],
    ]);
    t.state().deleteEvent('ev-1');
    expect(t.state().mailbox!.events.map((e) => e.id)).toEqual(['ev-2']);
    t.state().setCalendarAnchor('2026-03-01');
    t.state().setCalendarMode('week');
    t.state().setCalendarRail('snoozed');
    expect([t.state().calendarAnchor, t.state().calendarMode, t.state().calendarRail]).toEqual(['2026-03-01', 'week', 'snoozed']);
  });

  it('focusing an event twice reveals it twice', async () => {
    const t = await rig(baseMailbox([], { accounts: [me] }));
    t.state().focusCalendarEvent('ev-1', 'x');
    const first = t.state().calendarFocus!;
    t.state().focusCalendarEvent('ev-1', 'x');
    expect(t.state().page).toBe('calendar');
    expect(t.state().calendarFocus!.nonce).not.toBe(first.nonce);
    t.state().clearCalendarFocus();
    expect(t.state().calendarFocus).toBeNull();
  });
});
