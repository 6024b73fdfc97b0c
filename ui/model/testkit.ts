// Small record builders for tests.
import { hueOf } from '../shared/fnv';
import { emptyMailbox } from './mailbox';
import { newMessage } from './messageRecord';
import type { ParsedSync } from './serverRecords';
import type { Account, Mailbox, Message, Person } from './types';

export function person(email: string, name = ''): Person {
  return { id: email.toLowerCase(), name, email, hue: hueOf(email) };
}

export function account(id: string, over: Partial<Account> = {}): Account {
  return { id, name: id, email: `${id}@example.test`, provider: 'imap', color: 'var(--wax)', fromName: id, ...over };
}

export function message(id: string, over: Partial<Message> = {}): Message {
  return newMessage({
    id,
    accountId: 'acc-1',
    threadId: `th-${id}`,
    from: person('ana@example.test', 'Ana'),
    to: [person('me@example.test', 'Me')],
    subject: `Subject ${id}`,
    body: [''],
    date: '2026-01-01T10:00:00.000Z',
    unread: true,
    ...over,
  });
}

export function mailboxWith(messages: Message[], over: Partial<Mailbox> = {}): Mailbox {
  return { ...emptyMailbox(), accounts: [account('acc-1')], messages, ...over };
}

/** A letter as the back end's parser hands it over. */
export function parsedSync(over: Partial<ParsedSync> = {}): ParsedSync {
  return {
    messageId: null,
    references: [],
    subject: 'Hola',
    from: [{ name: 'Ana', email: 'ana@example.test' }],
    to: [],
    cc: [],
    replyTo: [],
    date: '2026-03-01T10:00:00Z',
    text: 'Hola',
    html: null,
    preview: 'Hola',
    attachments: [],
    ...over,
  };
}
