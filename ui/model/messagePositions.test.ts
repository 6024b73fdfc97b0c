import { describe, expect, it } from 'vitest';
import { notedReplacements } from './messageChanges';
import { indexPositions, knownPositions } from './messagePositions';
import { dropMessages, flipLabel, flipStar, moveToFolder, setReadState } from './operations';
import { mailboxWith, message } from './testkit';
import type { Mailbox } from './types';

const build = () => mailboxWith(['a', 'b', 'c', 'd', 'e'].map((id) => message(id, { unread: id !== 'c' })));
const now = new Date(2026, 2, 18);

describe('changes found through the position index', () => {
  it.each<[string, (m: Mailbox) => Mailbox]>([
    ['one read', (m) => setReadState(m, ['b'])],
    ['several read', (m) => setReadState(m, ['e', 'a', 'd'])],
    ['one already read', (m) => setReadState(m, ['c'])],
    ['an unknown id', (m) => setReadState(m, ['zz'])],
    ['a star', (m) => flipStar(m, 'd')],
    ['a label', (m) => flipLabel(m, ['a', 'c'], 'work')],
    ['a move', (m) => moveToFolder(m, ['b', 'zz'], 'archive', now)],
  ])('%s: the same mailbox as without the index, the index handed on', (_, change) => {
    const plain = build();
    const indexed = build();
    indexPositions(indexed.messages);
    const want = change(plain);
    const got = change(indexed);
    expect(got).toEqual(want);
    if (want === plain) expect(got).toBe(indexed);
    else {
      expect(notedReplacements(indexed.messages, got.messages)).toEqual(notedReplacements(plain.messages, want.messages));
      got.messages.forEach((m, i) => expect(knownPositions(got.messages)?.get(m.id)).toBe(i));
      // untouched records are the very same
      const changed = new Set(notedReplacements(indexed.messages, got.messages));
      got.messages.forEach((m, i) => {
        if (!changed.has(i)) expect(m).toBe(indexed.messages[i]);
      });
    }
  });

  it('is not handed to an array with other ids or places', () => {
    const mb = build();
    indexPositions(mb.messages);
    expect(knownPositions(dropMessages(mb, ['a']).messages)).toBeUndefined();
  });

  it('is not made when two messages share an id: a change reaches both', () => {
    const mb = mailboxWith([message('a'), message('b'), message('a')]);
    indexPositions(mb.messages);
    expect(knownPositions(mb.messages)).toBeUndefined();
    expect(setReadState(mb, ['a']).messages.map((m) => m.unread)).toEqual([false, true, false]);
  });
});
