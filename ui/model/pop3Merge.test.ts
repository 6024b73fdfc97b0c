import { describe, expect, it } from 'vitest';
import { mergePop3Sync, pop3KnownUids } from './pop3Merge';
import type { ParsedSync, Pop3Message } from './serverRecords';
import { account, mailboxWith } from './testkit';
import type { Mailbox } from './types';

const acc = account('pop-1', { provider: 'pop3' });

function downloaded(uid: number, over: Partial<ParsedSync> = {}): Pop3Message {
  return {
    uidl: `u${uid}`,
    number: uid,
    uid,
    size: 10,
    parsed: {
      messageId: null,
      references: [],
      subject: `Carta ${uid}`,
      from: [{ name: null, email: 'ana@example.test' }],
      to: [],
      cc: [],
      replyTo: [],
      date: '2026-02-01T09:00:00Z',
      text: 'Hola',
      html: null,
      preview: 'Hola',
      attachments: [],
      ...over,
    },
  };
}

const pull = (mailbox: Mailbox, uids: number[], messages: Pop3Message[]) => mergePop3Sync(mailbox, acc, { folder: 'INBOX', uids, messages, remaining: [] });

describe('mergePop3Sync', () => {
  it('brings new mail unread into the inbox', () => {
    const out = pull(mailboxWith([], { accounts: [acc] }), [11], [downloaded(11)]);
    expect(out.messages).toHaveLength(1);
    expect(out.messages[0]).toMatchObject({ unread: true, folder: 'inbox', remote: { folder: 'INBOX', uid: 11, uidValidity: 1 } });
  });

  it('keeps what the user did here: a letter archived, read and boxed stays so', () => {
    const first = pull(mailboxWith([], { accounts: [acc] }), [11], [downloaded(11)]);
    const local = { ...first, messages: [{ ...first.messages[0], folder: 'archive' as const, boardLane: 'archived' as const, unread: false, boxId: 'b-1' }] };
    const out = pull(local, [11, 12], [downloaded(12)]);
    expect(out.messages.find((m) => m.remote?.uid === 11)).toMatchObject({ folder: 'archive', boardLane: 'archived', unread: false, boxId: 'b-1' });
  });

  it('knows both copies of two messages that share a Message-ID, so neither is downloaded again', () => {
    const out = pull(mailboxWith([], { accounts: [acc] }), [11, 12], [downloaded(11, { messageId: '<x@y>' }), downloaded(12, { messageId: '<x@y>' })]);
    expect(out.messages).toHaveLength(1);
    expect(pop3KnownUids(out, 'pop-1').sort()).toEqual([11, 12]);
    expect(pull(out, [11, 12], [])).toBe(out);
  });
});
