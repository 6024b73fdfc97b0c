import { describe, expect, it } from 'vitest';
import { computeFolderView, folderViewCache, type FolderViewSpec } from './folderView';
import { message } from './testkit';
import type { Message } from './types';

// Ties on purpose (2 and 3 share a date) so a patch that lost the stable order would show.
const base: readonly Message[] = [
  message('1', { date: '2026-03-01T10:00:00.000Z', subject: 'Invoice March' }),
  message('2', { date: '2026-03-05T10:00:00.000Z', labels: ['work'] }),
  message('3', { date: '2026-03-05T10:00:00.000Z', starred: true }),
  message('4', { date: '2026-02-01T10:00:00.000Z', folder: 'archive' }),
  message('5', { date: '2026-03-09T10:00:00.000Z', accountId: 'acc-2', subject: 'Invoice April' }),
  message('6', { date: '2026-01-15T10:00:00.000Z', folder: 'trash', starred: true }),
];

const inbox: FolderViewSpec = { folder: 'inbox', query: '', accountId: '' };
const specs: [string, FolderViewSpec][] = [
  ['inbox', inbox],
  ['inbox of acc-1', { ...inbox, accountId: 'acc-1' }],
  ['inbox searched', { ...inbox, query: ' INVOICE ' }],
  ['inbox labelled', { ...inbox, labelId: 'work' }],
  ['starred', { folder: 'starred', query: '', accountId: '' }],
  ['archive', { folder: 'archive', query: '', accountId: '' }],
];

const replace = (ms: readonly Message[], id: string, over: Partial<Message>) => ms.map((m) => (m.id === id ? { ...m, ...over } : m));

type Path = 'patched' | 'computed';
// change, and how the plain inbox view gets its answer after it
const changes: [string, (ms: readonly Message[]) => readonly Message[], Path][] = [
  ['replaced message, same sort key', (ms) => replace(ms, '2', { unread: false }), 'patched'],
  ['several replaced, same keys', (ms) => ms.map((m) => ({ ...m, unread: false })), 'patched'],
  ['moved out of the inbox', (ms) => replace(ms, '3', { folder: 'archive' }), 'patched'],
  ['moved into the inbox', (ms) => replace(ms, '4', { folder: 'inbox' }), 'patched'],
  ['date change', (ms) => replace(ms, '1', { date: '2026-03-07T10:00:00.000Z' }), 'patched'],
  ['date change onto a date shown', (ms) => replace(ms, '1', { date: '2026-03-05T10:00:00.000Z' }), 'computed'],
  ['date change outside the view', (ms) => replace(ms, '4', { date: '2026-03-07T10:00:00.000Z' }), 'patched'],
  ['added', (ms) => [...ms, message('7', { date: '2026-03-02T10:00:00.000Z' })], 'patched'],
  ['added on a date shown', (ms) => [message('7', { date: '2026-03-05T10:00:00.000Z' }), ...ms], 'computed'],
  ['added, several', (ms) => [message('7', { date: '2026-03-02T10:00:00.000Z' }), message('8', { date: '2026-03-02T10:00:00.000Z' }), ...ms], 'patched'],
  ['added in the middle', (ms) => [...ms.slice(0, 2), message('7'), ...ms.slice(2)], 'patched'],
  ['removed', (ms) => ms.filter((m) => m.id !== '2'), 'patched'],
  [
    'removed and replaced',
    (ms) =>
      replace(
        ms.filter((m) => m.id !== '1'),
        '3',
        { unread: false },
      ),
    'patched',
  ],
  ['removed last', (ms) => ms.slice(0, -1), 'patched'],
  ['reordered', (ms) => [...ms].reverse(), 'patched'],
  ['search text no longer matches', (ms) => replace(ms, '1', { subject: 'Lunch' }), 'patched'],
  ['search text starts matching', (ms) => replace(ms, '2', { subject: 'Invoice May' }), 'patched'],
  ['label dropped', (ms) => replace(ms, '2', { labels: [] }), 'patched'],
  ['label added', (ms) => replace(ms, '3', { labels: ['work'] }), 'patched'],
  ['star flipped', (ms) => replace(ms, '3', { starred: false }), 'patched'],
  ['everything dropped', () => [], 'patched'],
];

describe('folder view cache', () => {
  describe.each(changes)('%s', (_, change, inboxPath) => {
    const next = change(base);

    it.each(specs)('%s answers as a fresh filter and sort', (_, spec) => {
      const view = folderViewCache();
      view(base, spec);
      const got = view(next, spec);
      expect(got.map((m) => m.id)).toEqual(computeFolderView(next, spec).map((m) => m.id));
      // the very records of the new array, not the ones they replaced
      got.forEach((m) => expect(next).toContain(m));
    });

    it(`the plain inbox is ${inboxPath}`, () => {
      const view = folderViewCache();
      view(base, inbox);
      view(next, inbox);
      // the first answer is always computed
      expect(view.stats).toEqual(inboxPath === 'patched' ? { computed: 1, patched: 1, reused: 0 } : { computed: 2, patched: 0, reused: 0 });
    });
  });

  it('gives the same array back while nothing in the view changed', () => {
    const view = folderViewCache();
    const first = view(base, inbox);
    expect(view(base, inbox)).toBe(first);
    expect(view(replace(base, '4', { unread: false }), inbox)).toBe(first);
    expect(view.stats).toEqual({ computed: 1, patched: 1, reused: 1 });
    expect(view(replace(base, '2', { unread: false }), inbox)).not.toBe(first);
  });

  it('keeps patching along a run of changes', () => {
    const view = folderViewCache();
    let ms = base;
    view(ms, inbox);
    const steps = [
      (m: readonly Message[]) => replace(m, '1', { unread: false }),
      (m: readonly Message[]) => replace(m, '2', { starred: true }),
      (m: readonly Message[]) => m.filter((x) => x.id !== '3'),
      (m: readonly Message[]) => replace(m, '1', { folder: 'trash' }),
    ];
    for (const step of steps) {
      ms = step(ms);
      expect(view(ms, inbox)).toEqual(computeFolderView(ms, inbox));
    }
    expect(view.stats).toEqual({ computed: 1, patched: steps.length, reused: 0 });
  });

  it('keeps views apart and forgets the least recently asked beyond its size', () => {
    const view = folderViewCache(2);
    const archive: FolderViewSpec = { ...inbox, folder: 'archive' };
    const starred: FolderViewSpec = { ...inbox, folder: 'starred' };
    expect(view(base, inbox).map((m) => m.id)).toEqual(['5', '2', '3', '1']);
    expect(view(base, archive).map((m) => m.id)).toEqual(['4']);
    view(base, inbox);
    view(base, starred); // forgets the archive, asked least recently
    expect(view.stats).toEqual({ computed: 3, patched: 0, reused: 1 });
    view(base, inbox);
    view(base, archive);
    expect(view.stats).toEqual({ computed: 4, patched: 0, reused: 2 });
  });

  it('treats queries that differ only in case and spaces as one view', () => {
    const view = folderViewCache();
    const first = view(base, { ...inbox, query: 'invoice' });
    expect(view(base, { ...inbox, query: '  Invoice ' })).toBe(first);
    expect(first.map((m) => m.id)).toEqual(['5', '1']);
  });

  it('folds accents in the desk search as the palette does', () => {
    const letters = [message('a', { subject: 'Feliz cumpleaños' }), message('b', { subject: 'Reunión' }), message('c', { subject: 'Otra cosa' })];
    const view = folderViewCache();
    const cases: [string, string[]][] = [
      ['cumpleanos', ['a']],
      ['CUMPLEAÑOS', ['a']],
      ['reunion', ['b']],
      ['reunión', ['b']],
      ['reuniones', []],
    ];
    for (const [query, ids] of cases)
      expect(
        view(letters, { ...inbox, query }).map((m) => m.id),
        query,
      ).toEqual(ids);
    expect(view(letters, { ...inbox, query: 'Reunión' })).toBe(view(letters, { ...inbox, query: 'reunion' }));
  });
});
