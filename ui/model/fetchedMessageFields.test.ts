import { describe, expect, it } from 'vitest';
import { bodyParagraphs, messageFromFetched } from './fetchedMessage';
import type { ImapMessage, ParsedSync } from './serverRecords';
import { account, parsedSync } from './testkit';

// The record's fields are written to the database in this order (its payload text).
const everyField = [
  'id',
  'accountId',
  'threadId',
  'from',
  'to',
  'cc',
  'bcc',
  'replyTo',
  'subject',
  'preview',
  'body',
  'html',
  'date',
  'unread',
  'starred',
  'priority',
  'folder',
  'labels',
  'attachments',
  'boardLane',
  'trackingBlocked',
  'isNewsletter',
  'pgp',
  'signature',
  'remote',
  'thread',
  'remoteMessageId',
];
const optional = ['replyTo', 'html', 'pgp', 'signature', 'thread', 'remoteMessageId'];

const fetched = (over: Partial<ParsedSync>): ImapMessage => ({
  folder: 'INBOX',
  uid: 4,
  uidValidity: 9,
  flags: ['\\Seen'],
  size: 10,
  parsed: parsedSync(over),
});

const full: Partial<ParsedSync> = {
  messageId: '<m1@x>',
  references: ['<a@x>'],
  replyTo: [{ name: 'R', email: 'r@x' }],
  html: '<p>Hola</p>',
  pgp: { armored: '-----BEGIN PGP MESSAGE-----' },
  signature: { state: 'good' },
} as Partial<ParsedSync>;

describe('messageFromFetched field order', () => {
  it.each<[string, Partial<ParsedSync>, string[]]>([
    ['every optional field', full, []],
    ['none of them', {}, optional],
    ['only a Message-ID', { messageId: 'm@x' }, optional.filter((f) => f !== 'remoteMessageId')],
    ['blank html and no references', { ...full, html: '  ', references: [] }, ['html', 'thread']],
    ['a plain-text letter, its text in the HTML list too', { ...full, text: 'Hola,\r\n\r\nchau', html: 'Hola,\r\n\r\nchau' }, ['html']],
    ['no reply-to nor signature', { ...full, replyTo: [], signature: undefined }, ['replyTo', 'signature']],
  ])('%s', (_, over, absent) => {
    const m = messageFromFetched(account('acc-1'), fetched(over), new Date('2026-01-01T00:00:00Z'));
    expect(Object.keys(m)).toEqual(everyField.filter((f) => !absent.includes(f)));
  });
});

describe('bodyParagraphs', () => {
  it.each([
    ['', ['']],
    ['\n\n', ['']],
    ['Uno', ['Uno']],
    ['Uno\r\n\r\nDos', ['Uno', 'Dos']],
    ['Uno\r\nsigue\n\n\n Dos ', ['Uno\nsigue', 'Dos']],
    ['a\r\rb', ['a\r\rb']],
  ])('%j', (text, paragraphs) => {
    expect(bodyParagraphs(text)).toEqual(paragraphs);
  });
});
