import { describe, expect, it } from 'vitest';
import { notedReplacements } from './messageChanges';
import { hasPositions, messagePositions } from './messagePositions';
import { dropMessages, flipStar, mapMessages, moveToFolder, setReadState } from './operations';
import { mailboxWith, message } from './testkit';
import type { Mailbox } from './types';

const now = new Date('2026-05-01T12:00:00.000Z');
// enough messages that a change of a few ids looks them up (at most an eighth of the mailbox)
const many = (n: number) => mailboxWith(Array.from({ length: n }, (_, i) => message(`m${i}`, { unread: i % 2 === 0 })));
/** What a walk over every message would give: the reference the lookup must match. */
const walked = (mb: Mailbox, ids: string[], change: (m: Mailbox['messages'][number]) => Mailbox['messages'][number]) =>
  mb.messages.map((m) => (ids.includes(m.id) ? change(m) : m));

describe('changes of a few messages found by their positions', () => {
  it.each([
    ['one read mark', ['m4'], true],
    ['several, out of order', ['m30', 'm2', 'm16'], true],
    ['an id not there among them', ['m8', 'gone'], true],
    ['marked unread', ['m3', 'm9'], false],
  ])('%s: the same records as a walk, noted in ascending order', (_name, ids, read) => {
    const mb = many(64);
    messagePositions(mb.messages);
    const out = setReadState(mb, ids, read);
    const expected = walked(mb, ids, (m) => (m.unread === !read ? m : { ...m, unread: !read }));
    expect(out.messages).toEqual(expected);
    out.messages.forEach((m, i) => {
      if (expected[i] === mb.messages[i]) expect(m).toBe(mb.messages[i]);
    });
    const at = notedReplacements(mb.messages, out.messages);
    expect(at).toEqual([...(at ?? [])].sort((a, b) => a - b));
    expect(at?.map((i) => out.messages[i].id).sort()).toEqual(ids.filter((id) => mb.messages.find((m) => m.id === id && m.unread === read)).sort());
  });

  it('hands the positions on along marks, and makes them again after records moved', () => {
    const mb = many(64);
    const first = messagePositions(mb.messages);
    const read = setReadState(mb, ['m0'], true);
    const starred = flipStar(read, 'm10');
    expect(hasPositions(starred.messages)).toBe(true);
    expect(messagePositions(starred.messages)).toBe(first);
    // a move keeps every record in its place: still the same positions
    expect(messagePositions(moveToFolder(starred, ['m5'], 'archive', now).messages)).toBe(first);
    // a delete shifts the records after it: the dropped array gets none, and a mark walks it
    // rather than making them in the click
    const dropped = dropMessages(starred, ['m1']);
    expect(setReadState(dropped, ['m2']).messages[1]).toMatchObject({ id: 'm2', unread: false });
    expect(hasPositions(dropped.messages)).toBe(false);
    expect(messagePositions(dropped.messages)?.get('m2')).toBe(1);
    expect(setReadState(dropped, ['m2']).messages[1]).toMatchObject({ id: 'm2', unread: false });
  });

  it('walks every message when an id stands twice, changing both', () => {
    const twice = mailboxWith([...many(40).messages, message('m7', { unread: true })]);
    expect(messagePositions(twice.messages)).toBeNull();
    const out = setReadState(twice, ['m7']);
    expect(out.messages.filter((m) => m.id === 'm7').map((m) => m.unread)).toEqual([false, false]);
  });

  it('changes many ids by walking, as before', () => {
    const mb = many(16);
    messagePositions(mb.messages);
    const ids = ['m1', 'm3', 'm5', 'm7'];
    const out = mapMessages(mb, new Set(ids), (m) => ({ ...m, starred: true }));
    expect(out.messages).toEqual(walked(mb, ids, (m) => ({ ...m, starred: true })));
  });
});
