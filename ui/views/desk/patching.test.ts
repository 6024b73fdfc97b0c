import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';
import { computeFolderView, folderViewCache, type FolderViewSpec } from '../../model/folderView';
import { notedReplacements, replacedPositions } from '../../model/messageChanges';
import { dropMessages, flipLabel, flipStar, moveToFolder, setReadState } from '../../model/operations';
import { mailboxWith, message } from '../../model/testkit';
import type { Mailbox, Message } from '../../model/types';
import { groupByPeriod, patchGroups, reuseGroups } from './grouping';
import { labelChips, labelCounts } from './visible';

// Three days of mail over two threads, ties on the hour so a patch losing the stable order would show.
const day = (d: number, h: number) => new Date(2026, 2, d, h).toISOString();
const base = mailboxWith([
  message('a', { date: day(18, 10), threadId: 't1', labels: ['work'] }),
  message('b', { date: day(18, 10), threadId: 't1', unread: false }),
  message('c', { date: day(17, 9), threadId: 't2', labels: ['work', 'home'] }),
  message('d', { date: day(16, 8), threadId: 't2', folder: 'archive' }),
  message('e', { date: day(16, 12), threadId: 't3', starred: true }),
  message('f', { date: day(15, 7), threadId: 't3', unread: false }),
]);

const inbox: FolderViewSpec = { folder: 'inbox', query: '', accountId: '' };
const now = new Date(2026, 2, 18, 12);

// change, whether the inbox view is patched and whether its periods are (or worked out afresh)
const changes: [string, (m: Mailbox) => Mailbox, boolean, boolean][] = [
  ['read', (m) => setReadState(m, ['a']), true, true],
  ['read, several', (m) => setReadState(m, ['a', 'c', 'e']), true, true],
  ['star', (m) => flipStar(m, 'c'), true, true],
  ['label', (m) => flipLabel(m, ['a', 'e'], 'home'), true, true],
  ['move out', (m) => moveToFolder(m, ['c'], 'archive', now), true, false],
  ['move in', (m) => moveToFolder(m, ['d'], 'inbox', now), true, false],
  ['delete', (m) => dropMessages(m, ['b']), true, false],
  ['arrival', (m) => ({ ...m, messages: [message('g', { date: day(17, 15) }), ...m.messages] }), true, false],
  ['arrival on a date shown', (m) => ({ ...m, messages: [message('g', { date: day(18, 10) }), ...m.messages] }), false, false],
  ['select (the mailbox is untouched)', (m) => m, true, true],
];

describe('views patched from what a change touched', () => {
  describe.each(changes)('%s', (_, change, viewPatched, groupsPatched) => {
    const next = change(base);

    it('the folder view equals a fresh filter and sort, patched from the noted records when it can be', () => {
      const view = folderViewCache();
      const first = view(base.messages, inbox);
      const got = view(next.messages, inbox);
      expect(got).toEqual(computeFolderView(next.messages, inbox));
      got.forEach((m) => expect(next.messages).toContain(m));
      if (next === base) expect(got).toBe(first);
      expect(view.stats.computed).toBe(viewPatched ? 1 : 2);
    });

    it('the periods equal a fresh grouping; those not touched are the same objects', () => {
      const view = folderViewCache();
      const before = view(base.messages, inbox);
      const after = view(next.messages, inbox);
      const groups = groupByPeriod(before, 'day', 'es');
      const patched = patchGroups(before, groups, after, 'day');
      expect(patched !== null).toBe(groupsPatched);
      const got = patched ?? reuseGroups(groups, groupByPeriod(after, 'day', 'es'));
      expect(got).toEqual(groupByPeriod(after, 'day', 'es'));
      const touched = new Set(after.filter((m) => !before.includes(m)).map((m) => m.id));
      for (const g of got) {
        const old = groups.find((o) => o.key === g.key);
        const same = old && old.messages.length === g.messages.length && g.messages.every((m) => !touched.has(m.id) && old.messages.includes(m));
        if (same) expect(g).toBe(old);
      }
      if (after === before) expect(got).toBe(groups);
    });

    it('the label counts equal a fresh count, and stay the same map when no label changed', () => {
      const before = labelCounts(base.messages);
      const got = labelCounts(next.messages, before);
      expect(got.counts).toEqual(labelCounts(next.messages).counts);
      if (next.messages.every((m, i) => m.labels === base.messages[i]?.labels) && next.messages.length === base.messages.length)
        expect(got.counts).toBe(before.counts);
      expect(labelChips(next.labels, got.counts, null).map((c) => [c.label.id, c.count])).toEqual(
        labelChips(next.labels, labelCounts(next.messages).counts, null).map((c) => [c.label.id, c.count]),
      );
    });
  });
});

describe('replaced positions', () => {
  const ms = base.messages;
  const read = setReadState(base, ['c']).messages;
  const starred = flipStar({ ...base, messages: read }, 'f').messages;

  it.each<[string, readonly Message[], readonly Message[], readonly number[] | null]>([
    ['the same array', ms, ms, []],
    ['one change noted', ms, read, [2]],
    ['two changes noted, followed back', ms, starred, [2, 5]],
    ['a copy, compared', ms, [...ms], []],
    ['replaced without a note, compared', ms, ms.map((m) => (m.id === 'b' ? { ...m, unread: true } : m)), [1]],
    ['another order', ms, [...ms].reverse(), null],
    ['another length', ms, ms.slice(1), null],
  ])('%s', (_, before, after, expected) => {
    expect(replacedPositions(before, after)).toEqual(expected);
  });

  it('follows only notes: a copy or an unrelated array has none', () => {
    expect(notedReplacements(ms, starred)).toEqual([2, 5]);
    expect(notedReplacements(read, starred)).toEqual([5]);
    expect(notedReplacements(ms, [...starred])).toBe(null);
    expect(notedReplacements(starred, ms)).toBe(null);
  });

  it('keeps a short trail over many changes: recent pairs answer from notes, old lists are let go', async () => {
    setFlagsFromString('--expose-gc');
    const collect = runInNewContext('gc') as () => void;
    const lists = [ms];
    let mailbox = base;
    for (let i = 0; i < 40; i++) {
      mailbox = flipStar(mailbox, ms[i % ms.length].id);
      lists.push(mailbox.messages);
    }
    const last = lists.length - 1;
    expect(notedReplacements(lists[last - 16], lists[last])).not.toBe(null);
    expect(notedReplacements(lists[last - 17], lists[last])).toBe(null);
    // Only the newest list is kept here: the notes alone must not hold the early ones.
    const early = new WeakRef(lists[1]);
    const newest = lists[last];
    lists.length = 0;
    await new Promise((resolve) => setTimeout(resolve, 0));
    collect();
    expect(early.deref()).toBe(undefined);
    expect(newest.length).toBe(ms.length);
  });
});

describe('label counts along a list that grows or shrinks', () => {
  const ms = base.messages;
  const older = (n: number, labels: string[][]) =>
    Array.from({ length: n }, (_, i) => message(`o${i}`, { date: day(10, i % 24), labels: labels[i % labels.length] }));

  // the list after, and whether the counts must stay the very same map
  it.each<[string, readonly Message[], boolean]>([
    ['a page of older records after the rest', [...ms, ...older(100, [['work'], [], ['home', 'trip']])], false],
    ['older records without labels', [...ms, ...older(30, [[]])], true],
    ['records in front and one gone from the end', [...older(3, [['trip']]), ...ms.slice(0, -1)], false],
    ['a labelled record gone', ms.filter((m) => m.id !== 'c'), false],
    ['every record gone', [], false],
    ['the order turned round', [...ms].reverse(), false],
    ['a record replaced with its own labels', ms.map((m) => (m.id === 'a' ? { ...m, unread: false } : m)), true],
    ['far more records than were counted', older(300, [['work'], ['home']]), false],
  ])('%s', (_, after, same) => {
    const before = labelCounts(ms);
    const got = labelCounts(after, before);
    expect(Object.fromEntries(got.counts)).toEqual(Object.fromEntries(labelCounts(after).counts));
    if (same) expect(got.counts).toBe(before.counts);
    // and on from there
    const more = [...after, ...older(5, [['work', 'home']]).map((m) => ({ ...m, id: `m-${m.id}` }))];
    expect(Object.fromEntries(labelCounts(more, got).counts)).toEqual(Object.fromEntries(labelCounts(more).counts));
  });
});
