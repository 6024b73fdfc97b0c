// The kept folder views, statistics and periods against the same worked out from nothing, after
// every step of random runs of the mailbox's own operations and of view changes.
import { describe, expect, it } from 'vitest';
import { computeFolderView, folderViewCache, isUtcStamp, type FolderViewSpec, type HeadView } from '../../model/folderView';
import { mailStatsCache, type MailStats } from '../../model/mailStats';
import { readsUnread } from '../../model/ownLetters';
import {
  dropMessages,
  flipLabel,
  flipStar,
  folderMessages,
  folderTally,
  moveToFolder,
  patchMessages,
  setReadState,
  snoozeMessages,
  wakeDueSnoozed,
} from '../../model/operations';
import { mailboxWith, message, person } from '../../model/testkit';
import type { Folder, Mailbox, Message } from '../../model/types';
import { extendGroups, groupByPeriod, patchGroups, reuseGroups, type DeskGroup, type Scale } from './grouping';

function random(seed: number) {
  let s = seed;
  const next = () => (s = (s * 1103515245 + 12345) >>> 0) / 2 ** 32;
  const int = (n: number) => Math.floor(next() * n);
  const pick = <T>(xs: readonly T[]): T => xs[int(xs.length)];
  return { next, int, pick };
}
type Random = ReturnType<typeof random>;

// Few days and hours (midnight too: a period's first moment), so some messages share a date and ties in the order come up.
const stamp = (r: Random) => new Date(2026, 2, 1 + r.int(20), r.pick([0, 8, 10, 12, 14, 23]), r.int(4) * 15).toISOString();
const SENDERS = [person('ana@example.test', 'Ana'), person('Bea@Example.test', 'Bea'), person('bea@example.test', 'Bea'), person('carl@example.test', 'Carl')];
const FOLDERS: Folder[] = ['inbox', 'archive', 'trash', 'spam'];
let made = 0;

function fresh(r: Random, over: Partial<Message> = {}): Message {
  const id = `n${made++}`;
  return message(id, {
    date: stamp(r),
    accountId: r.pick(['acc-1', 'acc-2']),
    threadId: `t${r.int(8)}`,
    from: r.pick(SENDERS),
    subject: r.pick(['Invoice', 'Lunch', 'Invoice due', 'Plans']),
    unread: r.next() < 0.5,
    starred: r.next() < 0.2,
    labels: r.next() < 0.3 ? ['work'] : [],
    folder: r.next() < 0.7 ? 'inbox' : r.pick(FOLDERS),
    ...over,
  });
}

const some = (r: Random, mb: Mailbox, n = 1 + r.int(3)) => Array.from({ length: n }, () => r.pick(mb.messages)?.id).filter((id): id is string => !!id);
const now = new Date(2026, 2, 25);
const DAY = 86_400_000;

// The operations a session goes through, each as the store applies it.
const steps: [string, (mb: Mailbox, r: Random) => Mailbox][] = [
  ['mark read', (mb, r) => setReadState(mb, some(r, mb))],
  ['mark unread', (mb, r) => setReadState(mb, some(r, mb), false)],
  ['star', (mb, r) => (mb.messages.length ? flipStar(mb, r.pick(mb.messages).id) : mb)],
  ['label', (mb, r) => flipLabel(mb, some(r, mb), r.pick(['work', 'home']))],
  ['move', (mb, r) => moveToFolder(mb, some(r, mb), r.pick(FOLDERS), now)],
  ['archive', (mb, r) => moveToFolder(mb, some(r, mb), 'archive', now)],
  ['delete', (mb, r) => dropMessages(mb, some(r, mb))],
  ['snooze', (mb, r) => snoozeMessages(mb, some(r, mb), new Date(2026, 2, r.pick([20, 30])).toISOString())],
  ['wake', (mb) => wakeDueSnoozed(mb, now)],
  ['arrival at the top', (mb, r) => ({ ...mb, messages: [fresh(r), ...mb.messages] })],
  ['arrival at the end', (mb, r) => ({ ...mb, messages: [...mb.messages, fresh(r), fresh(r)] })],
  [
    'arrival in the middle',
    (mb, r) => {
      const at = r.int(mb.messages.length + 1);
      return { ...mb, messages: [...mb.messages.slice(0, at), fresh(r), ...mb.messages.slice(at)] };
    },
  ],
  ['arrival with a zoned date', (mb, r) => ({ ...mb, messages: [fresh(r, { date: '2026-03-05T10:00:00+01:00' }), ...mb.messages] })],
  ['date corrected', (mb, r) => patchMessages(mb, some(r, mb, 1), { date: stamp(r) })],
  ['thread and sender changed', (mb, r) => patchMessages(mb, some(r, mb, 1), { threadId: `t${r.int(8)}`, from: r.pick(SENDERS) })],
  ['reordered', (mb) => ({ ...mb, messages: [...mb.messages].reverse() })],
  ['nothing', (mb) => mb],
];

// The statistics worked out from every message, read for these threads and addresses (some
// never used, some gone after a delete), and the same read from kept statistics.
const THREADS = Array.from({ length: 9 }, (_, i) => `t${i}`);
const ADDRESSES = ['ana@example.test', 'bea@example.test', 'carl@example.test', 'dan@example.test'];
function statsFromScratch(ms: readonly Message[]) {
  const threads = new Map<string, number>();
  const senders = new Map<string, number>();
  for (const m of ms) {
    threads.set(m.threadId, (threads.get(m.threadId) ?? 0) + 1);
    senders.set(m.from.email.toLowerCase(), (senders.get(m.from.email.toLowerCase()) ?? 0) + 1);
  }
  let top = 0;
  for (const n of senders.values()) top = Math.max(top, n);
  return {
    threads: THREADS.map((t) => threads.get(t)),
    senders: ADDRESSES.map((a) => (senders.has(a) ? senders.get(a)! / top : undefined)),
  };
}
const statsRead = (stats: MailStats) => ({
  threads: THREADS.map((t) => stats.threadCount(t)),
  senders: ADDRESSES.map((a) => stats.senderShare(a)),
});

const SPECS: FolderViewSpec[] = [
  { folder: 'inbox', query: '', accountId: '' },
  { folder: 'inbox', query: '', accountId: 'acc-2' },
  { folder: 'inbox', query: ' INVOICE', accountId: '' },
  { folder: 'inbox', query: '', accountId: '', labelId: 'work' },
  { folder: 'archive', query: '', accountId: '' },
  { folder: 'starred', query: '', accountId: 'acc-1' },
  { folder: 'trash', query: '', accountId: '' },
  { folder: 'snoozed', query: 'lunch', accountId: '' },
];

const counts = (ms: readonly Message[]) => ({ unread: ms.filter((m) => m.unread).length, odd: ms.filter((m) => !isUtcStamp(m.date)).length });
const plain = (groups: readonly DeskGroup[]) =>
  groups.map((g) => ({ key: g.key, label: g.label, start: g.start, unread: g.unread, ids: g.messages.map((m) => m.id) }));

describe('kept views follow random runs of changes', () => {
  it.each(Array.from({ length: 24 }, (_, i) => i + 1))('run %i', (seed) => {
    const r = random(seed);
    let mb = mailboxWith(Array.from({ length: 30 }, () => fresh(r)));
    const views = folderViewCache(SPECS.length);
    const stats = mailStatsCache();
    const handedOut: [MailStats, readonly Message[]][] = [];
    // the desk's periods of the plain inbox, patched along as the desk does
    let desk: { messages: readonly Message[]; scale: Scale; groups: DeskGroup<Message>[] } | null = null;
    for (let step = 0; step < 40; step++) {
      const [name, change] = r.pick(steps);
      mb = change(mb, r);
      const ms = mb.messages;
      // a view is asked now and then only, so one patch may span several changes
      for (const spec of SPECS) {
        if (r.next() < 0.4) continue;
        const got = views.kept(ms, spec);
        const want = computeFolderView(ms, spec);
        expect(got.messages, `${name}, step ${step}, ${JSON.stringify(spec)}`).toEqual(want);
        got.messages.forEach((m, i) => expect(m).toBe(want[i]));
        expect({ unread: got.unread, odd: got.odd }).toEqual(counts(want));
      }
      if (r.next() < 0.7) {
        const got = stats(ms);
        expect(statsRead(got), `${name}, step ${step}`).toEqual(statsFromScratch(ms));
        handedOut.push([got, ms]);
      }
      const scale: Scale = r.next() < 0.8 ? 'day' : r.pick(['week', 'month']);
      const inbox = views.kept(ms, SPECS[0]);
      const before = desk?.scale === scale ? desk : null;
      const groups: DeskGroup<Message>[] =
        (before &&
          (patchGroups(before.messages, before.groups, inbox.messages, scale) ||
            (inbox.odd === 0 && extendGroups(before.messages, before.groups, inbox.messages, scale, 'en')))) ||
        reuseGroups(before ? before.groups : [], groupByPeriod(inbox.messages, scale, 'en', inbox.odd === 0));
      expect(plain(groups), name).toEqual(plain(groupByPeriod(computeFolderView(ms, SPECS[0]), scale, 'en')));
      desk = { messages: inbox.messages, scale, groups };
    }
    // the runs go through patches, not only fresh answers
    expect(views.stats.patched, JSON.stringify(views.stats)).toBeGreaterThan(views.stats.computed);
    expect(stats.stats.patched).toBeGreaterThan(0);
  });
});

// The desk's periods of a view or of its newest part, whose last period may lack older records.
const deskGroups = (view: HeadView, scale: Scale) => {
  const groups = groupByPeriod(view.messages, scale, 'en', view.odd === 0);
  return view.complete ? groups : groups.slice(0, -1);
};

describe('a view drawn from its newest part first', () => {
  it.each(Array.from({ length: 24 }, (_, i) => i + 1))('run %i', (seed) => {
    const r = random(seed);
    let mb = mailboxWith(Array.from({ length: 80 }, () => fresh(r)));
    // every plain view large enough for a head, as a large mailbox's views are; the records
    // gathered as recent in the view's walk reach back half a day to all of them
    const views = folderViewCache(SPECS.length, 0, r.pick([0.5, 1, 4, 64]) * DAY);
    let partial = 0;
    for (let step = 0; step < 40; step++) {
      const [name, change] = r.pick(steps);
      mb = change(mb, r);
      const ms = mb.messages;
      for (const spec of SPECS) {
        const want = computeFolderView(ms, spec);
        const where = `${name}, step ${step}, ${JSON.stringify(spec)}`;
        // the desk asks for its first periods and more; now and then the whole view comes first
        const periods = 1 + r.int(4);
        const scale: Scale = r.pick(['day', 'day', 'week']);
        const enough = (head: readonly Message[]) => groupByPeriod(head, scale, 'en', true).length > periods;
        if (r.next() < 0.2) views.kept(ms, spec);
        const head = views.head(ms, spec, enough);
        expect(head === views.head(ms, spec, enough), where).toBe(true);
        expect({ unread: head.unread, odd: head.odd, total: head.total }, where).toEqual({ ...counts(want), total: want.length });
        // every record of the view, in mailbox order while the rest is not sorted
        const records = head.complete ? want : ms.filter((m) => want.includes(m));
        expect(head.records, where).toEqual(records);
        // the head is the whole view's first records, every one of them from its oldest date on
        head.messages.forEach((m, i) => expect(m, where).toBe(want[i]));
        const cut = head.messages.length;
        if (head.complete) expect(cut, where).toBe(want.length);
        else {
          partial++;
          expect(cut, where).toBeLessThan(want.length);
          expect(want[cut].date < want[cut - 1].date, where).toBe(true);
          expect(enough(head.messages), where).toBe(true);
        }
        // the periods drawn from it are the first periods of the whole view, each whole
        const drawn = deskGroups(head, scale);
        expect(plain(drawn), where).toEqual(plain(groupByPeriod(want, scale, 'en')).slice(0, drawn.length));
        if (!head.complete) expect(drawn.length, where).toBeGreaterThan(periods - 1);
        // asked for whole afterwards (or at a later step), the view is the same as from nothing
        if (r.next() < 0.5) {
          const whole = views.kept(ms, spec);
          expect(whole.messages, where).toEqual(want);
          whole.messages.forEach((m, i) => expect(m).toBe(want[i]));
          expect({ unread: whole.unread, odd: whole.odd }).toEqual(counts(want));
          // and the head handed out before is not changed by it
          head.messages.forEach((m, i) => expect(m, where).toBe(want[i]));
          expect(head.records, where).toEqual(records);
          expect(views.head(ms, spec, enough).complete).toBe(true);
        }
      }
    }
    expect(partial).toBeGreaterThan(0);
  });

  it.each([0.5, 1, 2, 4, 64])('cuts the same head from the records gathered as recent within %s days, whatever the mailbox order', (days) => {
    const r = random(Math.round(days * 10));
    const made = Array.from({ length: 120 }, () => fresh(r, { folder: 'inbox' }));
    const oldestFirst = [...made].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
    for (const [order, ms] of [
      ['as made', made],
      ['oldest first', oldestFirst],
      ['newest first', [...oldestFirst].reverse()],
    ] as const) {
      const want = computeFolderView(ms, SPECS[0]);
      for (const periods of [0, 1, 3, 6]) {
        const enough = (head: readonly Message[]) => groupByPeriod(head, 'day', 'en', true).length > periods;
        const head = folderViewCache(8, 0, days * DAY).head(ms, SPECS[0], enough);
        const where = `${order}, more than ${periods} periods`;
        // the same as gathered from every record
        const all = folderViewCache(8, 0, 0).head(ms, SPECS[0], enough);
        expect(head.messages, where).toEqual(all.messages);
        head.messages.forEach((m, i) => expect(m, where).toBe(want[i]));
        expect({ complete: head.complete, total: head.total, unread: head.unread }, where).toEqual({
          complete: all.complete,
          total: want.length,
          unread: counts(want).unread,
        });
        if (!head.complete) expect(want[head.messages.length].date < want[head.messages.length - 1].date, where).toBe(true);
      }
    }
  });

  it.each(['inbox', 'sent', 'drafts', 'starred'] as const)("counts the %s folder's head as its whole view reads", (folder) => {
    const r = random(folder.length);
    // mail of every folder, the user's own letters among it, many of them flagged unread and starred
    const ms = Array.from({ length: 150 }, () => fresh(r, { folder: r.pick(['inbox', 'sent', 'drafts', 'archive']), unread: r.next() < 0.6 }));
    const spec = { folder, query: '', accountId: '' };
    const want = computeFolderView(ms, spec);
    const enough = (head: readonly Message[]) => groupByPeriod(head, 'day', 'en', true).length > 1;
    const head = folderViewCache(8, 0).head(ms, spec, enough);
    expect(head.complete).toBe(false);
    expect({ unread: head.unread, total: head.total, odd: head.odd }).toEqual({
      unread: want.filter(readsUnread).length,
      total: want.length,
      odd: 0,
    });
    head.messages.forEach((m, i) => expect(m).toBe(want[i]));
    expect(head.records).toEqual(ms.filter((m) => want.includes(m)));
  });

  it('gives the whole view when it is small, known, narrowed or has dates out of text order', () => {
    const r = random(99);
    const ms = Array.from({ length: 60 }, () => fresh(r, { folder: 'inbox' }));
    const enough = () => true;
    const inbox = SPECS[0];
    expect(folderViewCache(8, 61).head(ms, inbox, enough).complete).toBe(true);
    expect(folderViewCache(8, 60).head(ms, inbox, enough).complete).toBe(false);
    expect(folderViewCache(8, 0).head(ms, inbox, null).complete).toBe(true);
    expect(folderViewCache(8, 0).head(ms, SPECS[3], enough).complete).toBe(true);
    const known = folderViewCache(8, 0);
    known.kept(ms, inbox);
    expect(known.head([fresh(r), ...ms], inbox, enough).complete).toBe(true);
    const zoned = [fresh(r, { date: '2026-03-05T10:00:00+01:00' }), ...ms];
    const odd = folderViewCache(8, 0).head(zoned, inbox, enough);
    expect(odd.complete).toBe(true);
    expect(odd.messages).toEqual(computeFolderView(zoned, inbox));
  });
});

describe("a folder's tally for the chrome's counts", () => {
  it('counts and lists a large view as the sorted view does, without sorting it first', () => {
    const r = random(7);
    const mb = mailboxWith(Array.from({ length: 2600 }, () => fresh(r)));
    for (const [folder, accountId] of [
      ['inbox', ''],
      ['archive', 'acc-1'],
      ['trash', ''],
    ] as const) {
      const tally = folderTally(mb, folder, '', accountId);
      expect(tally.complete, folder).toBe(folder !== 'inbox');
      const want = folderMessages(mb, folder, '', accountId);
      expect({ total: tally.total, unread: tally.unread }, folder).toEqual({ total: want.length, unread: want.filter((m) => m.unread).length });
      expect(new Set(tally.records.map((m) => m.id)), folder).toEqual(new Set(want.map((m) => m.id)));
      expect(tally.records.length, folder).toBe(want.length);
    }
  });
});

describe('kept statistics', () => {
  const base = mailboxWith([
    message('a', { threadId: 't1', from: person('Ana@example.test') }),
    message('b', { threadId: 't1', from: person('ana@example.test') }),
    message('c', { threadId: 't2', from: person('bea@example.test') }),
  ]);

  it.each<[string, (mb: Mailbox) => Mailbox, boolean]>([
    ['a read mark', (mb) => setReadState(mb, ['a']), true],
    ['a star', (mb) => flipStar(mb, 'c'), true],
    ['a move', (mb) => moveToFolder(mb, ['b'], 'archive', now), true],
    ['a delete', (mb) => dropMessages(mb, ['a']), false],
    ['the busiest sender gone', (mb) => dropMessages(mb, ['a', 'b']), false],
    ['every letter gone', (mb) => dropMessages(mb, ['a', 'b', 'c']), false],
    ['an arrival', (mb) => ({ ...mb, messages: [message('d', { threadId: 't2', from: person('bea@example.test') }), ...mb.messages] }), false],
    [
      'a new busiest sender',
      (mb) => ({ ...mb, messages: [...mb.messages, ...['d', 'e'].map((id) => message(id, { from: person('Carl@example.test') }))] }),
      false,
    ],
    ['a sender changed', (mb) => patchMessages(mb, ['c'], { from: person('ana@example.test') }), false],
  ])('after %s: equal to a fresh count, the same object when no count changed', (_, change, same) => {
    const stats = mailStatsCache();
    const first = stats(base.messages);
    const got = stats(change(base).messages);
    expect(statsRead(got)).toEqual(statsFromScratch(change(base).messages));
    expect(got === first).toBe(same);
    expect(stats.stats).toEqual({ counted: 1, patched: 1 });
    // what was handed out before is not changed under its holder
    expect(statsRead(first)).toEqual(statsFromScratch(base.messages));
  });

  it('follows pages of older letters, each counted from the letters it brought, earlier answers kept', () => {
    const r = random(7);
    let ms: readonly Message[] = Array.from({ length: 200 }, () => fresh(r));
    const stats = mailStatsCache();
    const handedOut: [MailStats, readonly Message[]][] = [[stats(ms), ms]];
    for (let page = 0; page < 6; page++) {
      // a page from one sender makes it the busiest; the next step deletes most of its letters
      const from = page === 3 ? person('dan@example.test') : r.pick(SENDERS);
      ms =
        page === 4
          ? ms.filter((m) => m.from.email !== 'dan@example.test' || r.next() < 0.2)
          : [...ms, ...Array.from({ length: 100 }, () => fresh(r, { from }))];
      const got = stats(ms);
      expect(statsRead(got), `page ${page}`).toEqual(statsFromScratch(ms));
      handedOut.push([got, ms]);
    }
    expect(stats.stats).toEqual({ counted: 1, patched: 6 });
    for (const [got, list] of handedOut) expect(statsRead(got)).toEqual(statsFromScratch(list));
  });
});

describe('periods extended by pages of older mail', () => {
  // one letter an hour back from a fixed moment, newest first, as the kept inbox view gives them
  const at = Date.UTC(2026, 2, 20, 15, 30);
  const letter = (i: number) => message(`p${i}`, { date: new Date(at - i * 3_600_000).toISOString(), unread: i % 3 === 0 });

  it.each<[string, Scale, (list: Message[]) => Message[]]>([
    ['pages of 100 after the rest (days)', 'day', (list) => [...list, ...Array.from({ length: 100 }, (_, i) => letter(list.length + i))]],
    ['pages of 100 after the rest (weeks)', 'week', (list) => [...list, ...Array.from({ length: 100 }, (_, i) => letter(list.length + i))]],
    ['pages of 7 ending inside a day', 'day', (list) => [...list, ...Array.from({ length: 7 }, (_, i) => letter(list.length + i))]],
    ['the oldest letters taken away', 'day', (list) => list.slice(0, list.length - 30)],
    ['a letter replaced near the end', 'day', (list) => [...list.slice(0, -5), message('other', { date: list[list.length - 5].date }), ...list.slice(-4)]],
  ])('%s: equal to grouping afresh, every period before the change the very same', (_, scale, grow) => {
    let list = Array.from({ length: 300 }, (_, i) => letter(i));
    let groups = groupByPeriod(list, scale, 'en', true);
    for (let page = 0; page < 4; page++) {
      const next = grow(list);
      const got = extendGroups(list, groups, next, scale, 'en');
      expect(got, `page ${page}`).not.toBeNull();
      expect(plain(got!), `page ${page}`).toEqual(plain(groupByPeriod(next, scale, 'en')));
      // periods whose letters all stand before the first change are handed on as they were
      let head = 0;
      while (head < Math.min(list.length, next.length) && list[head] === next[head]) head++;
      let end = 0;
      for (const g of groups) {
        end += g.messages.length;
        if (end >= head) break;
        expect(
          got!.find((n) => n.key === g.key),
          `page ${page}, ${g.key}`,
        ).toBe(g);
      }
      list = next;
      groups = got!;
    }
  });

  it('leaves a list that shares little of its head to be grouped afresh', () => {
    const list = Array.from({ length: 300 }, (_, i) => letter(i));
    const groups = groupByPeriod(list, 'day', 'en', true);
    expect(extendGroups(list, groups, [letter(-1), ...list], 'day', 'en')).toBeNull();
    expect(extendGroups(list, groups, list.slice(0, 100), 'day', 'en')).toBeNull();
  });
});
