import type { MailboxShape, MessageShape } from './shapes';

/** A small message record for tests of the pure view helpers. */
export function msg(over: Partial<MessageShape> = {}): MessageShape {
  return {
    id: 'm1',
    accountId: 'acc-1',
    threadId: 't1',
    from: { name: 'Ana Díaz', email: 'ana@example.com', hue: 10 },
    to: [{ name: 'Yo', email: 'me@example.com', hue: 0 }],
    cc: [],
    subject: 'Hola',
    preview: 'Vista previa',
    body: ['Cuerpo'],
    date: '2026-12-14T10:00:00.000Z',
    unread: false,
    starred: false,
    priority: 'normal',
    folder: 'inbox',
    labels: [],
    attachments: [],
    isNewsletter: false,
    boardLane: 'pending',
    ...over,
  };
}

export function mailbox(over: Partial<MailboxShape> = {}): MailboxShape {
  return {
    accounts: [{ id: 'acc-1', name: 'Personal', email: 'me@example.com', color: '#b5322c' }],
    messages: [],
    labels: [],
    boxes: [],
    stamps: [],
    rules: [],
    contacts: [],
    events: [],
    ...over,
  };
}
