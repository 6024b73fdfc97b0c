import { describe, expect, it } from 'vitest';
import { mailboxWith, message } from '../model/testkit';
import type { Message } from '../model/types';
import { takeServerChanges } from './serverChanges';

const was = message('m1', { unread: true, starred: false, folder: 'inbox' });
const box = (...messages: Message[]) => mailboxWith(messages);
type Fields = Partial<Pick<Message, 'unread' | 'starred' | 'folder'>>;

describe('changes a fetch brought for messages held here', () => {
  // [case, acknowledged, held here, fetched, shown after, acknowledged after]
  it.each([
    ['read elsewhere, untouched here', {}, {}, { unread: false }, { unread: false, starred: false }, { unread: false }],
    ['moved elsewhere, untouched here', {}, {}, { folder: 'archive' }, { folder: 'archive' }, { folder: 'archive' }],
    [
      'read elsewhere while starred here: both stay',
      {},
      { starred: true },
      { unread: false },
      { unread: false, starred: true },
      { unread: false, starred: false },
    ],
    [
      'unstarred elsewhere while read here: both stay',
      { starred: true },
      { starred: true, unread: false },
      { starred: false },
      { starred: false, unread: false },
      { starred: false, unread: true },
    ],
    [
      'moved elsewhere while moved here and not pushed: the move here wins',
      {},
      { folder: 'archive' },
      { folder: 'trash' },
      { folder: 'archive' },
      { folder: 'trash' },
    ],
    [
      'starred elsewhere while read here and not pushed: both stay',
      {},
      { unread: false },
      { starred: true },
      { unread: false, starred: true },
      { unread: true, starred: true },
    ],
  ] as [string, Fields, Fields, Fields, Fields, Fields][])('%s', (_, acked, mine, server, shown, settled) => {
    const base = { ...was, ...acked };
    const here = Object.keys(mine).length ? { ...base, ...mine } : base;
    const out = takeServerChanges(box(here), box(base), box({ ...base, ...server }), new Set());
    expect(out).not.toBeNull();
    expect(out!.messages.find((m) => m.id === 'm1') ?? here).toMatchObject(shown);
    expect(out!.acknowledged[0]).toMatchObject(settled);
  });

  it('answers nothing when the fetch agrees, for messages not held or not acknowledged, and for ids a push wrote meanwhile', () => {
    expect(takeServerChanges(box(was), box(was), box(was), new Set())).toBeNull();
    const read = { ...was, unread: false };
    expect(takeServerChanges(box(), box(was), box(read), new Set())).toBeNull();
    expect(takeServerChanges(box(was), box(), box(read), new Set())).toBeNull();
    expect(takeServerChanges(box(was), box(was), box(read), new Set(['m1']))).toBeNull();
  });
});
