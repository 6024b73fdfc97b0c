import { describe, expect, it } from 'vitest';
import { countFolders, folderCounts, inboxUnreadByAccount } from './folderCounts';
import { dropMessages, flipLabel, flipStar, moveToFolder, setReadState } from './operations';
import { account, mailboxWith, message } from './testkit';
import type { Mailbox } from './types';

const now = new Date(2026, 2, 18, 12);
const base = mailboxWith(
  [
    message('a'),
    message('b', { unread: false, starred: true }),
    message('c', { accountId: 'acc-2' }),
    message('d', { folder: 'archive' }),
    message('e', { folder: 'spam', accountId: 'acc-2', starred: true }),
    message('f', { folder: 'box', boxId: 'x' }),
  ],
  { accounts: [account('acc-1'), account('acc-2')] },
);

const changes: [string, (m: Mailbox) => Mailbox][] = [
  ['read', (m) => setReadState(m, ['a', 'c'])],
  ['unread', (m) => setReadState(m, ['b'], false)],
  ['star', (m) => flipStar(m, 'a')],
  ['unstar', (m) => flipStar(m, 'e')],
  ['label', (m) => flipLabel(m, ['a'], 'work')],
  ['move to the trash', (m) => moveToFolder(m, ['a', 'e'], 'trash', now)],
  ['move into the inbox', (m) => moveToFolder(m, ['d', 'f'], 'inbox', now)],
  ['delete', (m) => dropMessages(m, ['b', 'c'])],
  ['arrival', (m) => ({ ...m, messages: [message('g', { accountId: 'acc-2' }), ...m.messages] })],
  ['a record replaced without a note', (m) => ({ ...m, messages: m.messages.map((x) => (x.id === 'c' ? { ...x, unread: false } : x)) })],
  ['nothing', (m) => m],
  [
    'a page of older mail after the rest',
    (m) => ({
      ...m,
      messages: [...m.messages, message('o1', { starred: true }), message('o2', { accountId: 'acc-2' }), message('o3', { folder: 'sent', unread: false })],
    }),
  ],
  [
    'a page of mail in front with a record gone from the end',
    (m) => ({ ...m, messages: [message('n1', { folder: 'spam' }), message('n2'), ...m.messages.slice(0, -1)] }),
  ],
  ['records reordered', (m) => ({ ...m, messages: [...m.messages].reverse() })],
  [
    'every record replaced by a hundred others',
    (m) => ({ ...m, messages: Array.from({ length: 100 }, (_, i) => message(`z${i}`, { unread: i % 2 === 0, accountId: i % 3 ? 'acc-1' : 'acc-2' })) }),
  ],
  ['every message gone', (m) => ({ ...m, messages: [] })],
];

describe('counts brought up to date after a change', () => {
  describe.each(changes)('%s', (_, change) => {
    it.each(['', 'acc-1', 'acc-2'])('folder counts of account "%s" equal a fresh count', (accountId) => {
      folderCounts(base, accountId);
      const next = change(base);
      expect(folderCounts(next, accountId)).toEqual(countFolders(next.messages, accountId));
    });

    it('unread per account equals a fresh count', () => {
      inboxUnreadByAccount(base.accounts, base.messages);
      const next = change(base);
      const fresh = Object.fromEntries(next.accounts.map((a) => [a.id, 0]));
      for (const m of next.messages) if (m.folder === 'inbox' && m.unread) fresh[m.accountId]++;
      expect(inboxUnreadByAccount(next.accounts, next.messages)).toEqual(fresh);
    });
  });

  it('hands out copies: a caller changing an answer does not change the next one', () => {
    const first = folderCounts(base, '');
    first.inbox = 99;
    const again = inboxUnreadByAccount(base.accounts, base.messages);
    again['acc-1'] = 99;
    const next = setReadState(base, ['a']);
    expect(folderCounts(next, '')).toEqual(countFolders(next.messages, ''));
    expect(inboxUnreadByAccount(next.accounts, next.messages)).toEqual({ 'acc-1': 0, 'acc-2': 1 });
  });

  it('counts afresh for another account or other accounts', () => {
    folderCounts(base, 'acc-1');
    expect(folderCounts(base, 'acc-2')).toEqual(countFolders(base.messages, 'acc-2'));
    inboxUnreadByAccount(base.accounts, base.messages);
    expect(inboxUnreadByAccount([account('acc-2')], base.messages)).toEqual({ 'acc-2': 1 });
  });
});
