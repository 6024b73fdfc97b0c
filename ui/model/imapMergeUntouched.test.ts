import { describe, expect, it } from 'vitest';
import { mergeImapSync } from './imapMerge';
import type { FolderSync, ImapMessage } from './serverRecords';
import { account, mailboxWith, message, parsedSync } from './testkit';
import type { Label, Mailbox, Message } from './types';

const acc = account('acc-1', { email: 'yo@example.test' });
const workLabel: Label = { id: 'imap:work', name: 'Work', color: '#000', source: 'server' };

const fetched = (folder: string, uid: number, messageId: string): ImapMessage => ({
  folder,
  uid,
  uidValidity: 7,
  flags: [],
  size: 100,
  parsed: parsedSync({ subject: `Nuevo ${uid}`, messageId, text: 'Uno', preview: 'Uno' }),
});

const folder = (name: string, messages: ImapMessage[], uids: number[]): FolderSync => ({ name, uidValidity: 7, uids, messages });

/** A settled message of the account with one copy. */
const stored = (id: string, remoteFolder: string, uid: number, over: Partial<Message> = {}): Message =>
  message(id, {
    accountId: acc.id,
    folder: remoteFolder === 'Archive' ? 'archive' : 'inbox',
    labels: remoteFolder === 'Work' ? ['imap:work'] : [],
    remote: { folder: remoteFolder, uid, uidValidity: 7 },
    remoteMessageId: `${id}@x`,
    ...over,
  });

function largeMailbox(extra: Message[] = []): Mailbox {
  const messages: Message[] = [];
  for (let i = 1; i <= 300; i++) {
    const where = i % 3 === 0 ? 'Archive' : i % 3 === 1 ? 'INBOX' : 'Work';
    messages.push(stored(`s${i}`, where, i));
  }
  messages.push(message('other-1', { accountId: 'acc-2', remote: { folder: 'INBOX', uid: 1, uidValidity: 7 } }), message('local-1', { accountId: acc.id }));
  return mailboxWith([...messages, ...extra], { accounts: [acc], labels: [workLabel] });
}

const inboxUids = Array.from({ length: 300 }, (_, i) => i + 1).filter((uid) => uid % 3 === 1);

describe('mergeImapSync of a few arrivals into a large mailbox', () => {
  it('keeps every message the answer does not touch as the very same object, new ones in front', () => {
    const mailbox = largeMailbox();
    const arrivals = [fetched('INBOX', 301, 'n1@x'), fetched('INBOX', 302, 'n2@x')];
    const out = mergeImapSync(mailbox, acc, [folder('INBOX', arrivals, [...inboxUids, 301, 302])]);
    expect(out.messages.map((m) => m.remote?.uid).slice(0, 2)).toEqual([301, 302]);
    expect(out.messages.slice(2)).toHaveLength(mailbox.messages.length);
    out.messages.slice(2).forEach((m, i) => expect(m).toBe(mailbox.messages[i]));
  });

  it('returns the same mailbox when an answer lists what is held and brings nothing', () => {
    const mailbox = largeMailbox();
    expect(mergeImapSync(mailbox, acc, [folder('INBOX', [], inboxUids)])).toBe(mailbox);
  });

  // Messages far from what arrived that still change, as a merge of the whole account settles them.
  const untouchedButChanged: [string, Message[], (out: Message[]) => void][] = [
    [
      'a server label without its copy is dropped',
      [stored('x1', 'Archive', 900, { labels: ['imap:work', 'l-own'] })],
      (out) => expect(out.find((m) => m.id === 'x1')?.labels).toEqual(['l-own']),
    ],
    [
      'a copy in a label folder brings its label',
      [stored('x1', 'Work', 900, { labels: [] })],
      (out) => expect(out.find((m) => m.id === 'x1')?.labels).toEqual(['imap:work']),
    ],
    [
      'two messages with one Message-ID become one',
      [
        stored('x1', 'Archive', 900, { remoteMessageId: 'dup@x', labels: ['l-a'] }),
        stored('x2', 'Work', 901, { remoteMessageId: 'dup@x', labels: ['imap:work', 'l-b'] }),
      ],
      (out) => {
        const copies = out.filter((m) => m.remoteMessageId === 'dup@x');
        expect(copies).toHaveLength(1);
        expect(copies[0]).toMatchObject({ id: 'x2', labels: ['l-a', 'imap:work', 'l-b'], remotes: [{ folder: 'Archive', uid: 900 }] });
      },
    ],
    [
      'a copy listed twice is kept once',
      [stored('x1', 'Archive', 900, { remotes: [{ folder: 'Archive', uid: 900, uidValidity: 7 }] })],
      (out) => expect(out.find((m) => m.id === 'x1')?.remotes).toBeUndefined(),
    ],
    [
      'an archived board card outside the archive goes back to pending',
      [stored('x1', 'Work', 900, { boardLane: 'archived' })],
      (out) => expect(out.find((m) => m.id === 'x1')?.boardLane).toBe('pending'),
    ],
  ];

  it.each(untouchedButChanged)('settles the rest of the account too: %s', (_, extra, check) => {
    const mailbox = largeMailbox(extra);
    const out = mergeImapSync(mailbox, acc, [folder('INBOX', [fetched('INBOX', 301, 'n1@x')], [...inboxUids, 301])]);
    check(out.messages);
    for (const m of mailbox.messages.slice(0, 300)) expect(out.messages).toContain(m);
  });

  it('gives a copy two messages claim to the same one whichever comes first in the list', () => {
    const a = stored('a', 'INBOX', 5, { remoteMessageId: 'a@x' });
    const b = stored('b', 'INBOX', 5, { remoteMessageId: 'b@x', folder: 'archive' });
    const answer = [folder('INBOX', [fetched('INBOX', 5, 'c@x')], [5])];
    const updated = (messages: Message[]) =>
      mergeImapSync(mailboxWith(messages, { accounts: [acc] }), acc, answer)
        .messages.filter((m) => m.subject === 'Nuevo 5')
        .map((m) => m.id);
    expect(updated([a, b])).toEqual(updated([b, a]));
    expect(updated([a, b])).toHaveLength(1);
  });
});

describe('mergeImapSync of pages of older letters one after another', () => {
  const idOf = (uid: number) => (uid % 9 === 0 ? null : uid % 7 === 0 ? `m${uid + 40}@x` : `m${uid}@x`);
  /** Letters of INBOX below `before`: some repeat a Message-ID held a page above, some have none and share subject and date. */
  const older = (before: number, n: number): ImapMessage[] =>
    Array.from({ length: n }, (_, i) => {
      const uid = before - n + i;
      return {
        folder: 'INBOX',
        uid,
        uidValidity: 7,
        flags: uid % 5 === 0 ? ['\\Seen'] : [],
        size: 100,
        parsed: parsedSync({ subject: uid % 9 === 0 ? 'Sin id' : `Carta ${uid}`, messageId: idOf(uid), text: 'Uno', preview: 'Uno' }),
      };
    });
  const allUids = Array.from({ length: 200 }, (_, i) => i + 1);

  it('gives at every page what the same merge gives on a copy of the mailbox', () => {
    let mailbox = mailboxWith([], { accounts: [acc] });
    mailbox = mergeImapSync(mailbox, acc, [folder('INBOX', older(201, 40), allUids)]);
    const inputs: Mailbox[] = [];
    const outputs: Mailbox[] = [];
    for (let before = 161; before > 1; before -= 40) {
      inputs.push(structuredClone(mailbox));
      mailbox = mergeImapSync(mailbox, acc, [folder('INBOX', older(before, Math.min(40, before - 1)), allUids)]);
      outputs.push(mailbox);
    }
    // a copy shares no record with the lists before it: its keys are made afresh
    inputs.forEach((input, i) =>
      expect(mergeImapSync(input, acc, [folder('INBOX', older(161 - 40 * i, Math.min(40, 160 - 40 * i)), allUids)])).toEqual(outputs[i]),
    );
    const ids = mailbox.messages.map((m) => m.remoteMessageId).filter((id) => id !== undefined);
    expect(new Set(ids).size).toBe(ids.length);
    expect(mailbox.messages.filter((m) => m.subject === 'Sin id').length).toBeGreaterThan(1);
    expect(mailbox.messages.some((m) => (m.remotes?.length ?? 0) > 0)).toBe(true);
  });
});
