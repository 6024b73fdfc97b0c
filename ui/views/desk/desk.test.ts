import { formatDay } from '../../i18n/dates';
import { countMailStats } from '../../model/mailStats';
import { msg } from '../testing';
import { boardLanes, laneMessages } from '../board/lanes';
import { burnSummary } from '../palette/deleteText';
import { matchCommands, moveHighlight, paletteEntries } from '../palette/entries';
import { timelineDays } from '../timeline/days';
import { clampBox, isBoxDrag, sideStrips } from './boxes';
import { estimateHeight, gridColumns, groupByPeriod, groupLimit, patchGroups, periodCells, periodStart, railLabel, reuseGroups } from './grouping';
import { periodRange, periodTops } from './window';

const iso = (y: number, mo: number, d: number, h = 12) => new Date(y, mo - 1, d, h).toISOString();
const view = { expanded: false, untied: new Set<string>(), spread: new Set<string>() };

describe('periods', () => {
  it('starts days, weeks on Monday, and months at local midnight', () => {
    const wed = new Date(2026, 2, 18, 10, 30);
    expect(periodStart(wed, 'day')).toEqual(new Date(2026, 2, 18));
    expect(periodStart(wed, 'week')).toEqual(new Date(2026, 2, 16));
    expect(periodStart(new Date(2026, 2, 22, 23), 'week')).toEqual(new Date(2026, 2, 16));
    expect(periodStart(wed, 'month')).toEqual(new Date(2026, 2, 1));
  });

  it('groups newest first with unread counts and labels', () => {
    const ms = [
      msg({ id: 'a', date: iso(2026, 3, 16) }),
      msg({ id: 'b', date: iso(2026, 3, 18, 9), unread: true }),
      msg({ id: 'c', date: iso(2026, 3, 18, 11) }),
    ];
    const days = groupByPeriod(ms, 'day', 'es');
    expect(days.map((g) => g.messages.map((m) => m.id))).toEqual([['c', 'b'], ['a']]);
    expect(days[0]).toMatchObject({ key: String(new Date(2026, 2, 18).getTime()), unread: 1, label: formatDay(new Date(2026, 2, 18), 'es') });
    // a day period is named as every view names a day: today and yesterday by name
    const today = new Date();
    expect(groupByPeriod([msg({ id: 't', date: today.toISOString() })], 'day', 'es')[0].label).toBe('Hoy');
    expect(groupByPeriod([msg({ id: 't', date: today.toISOString() })], 'day', 'en')[0].label).toBe('Today');
    const weeks = groupByPeriod(ms, 'week', 'es');
    expect(weeks).toHaveLength(1);
    expect(weeks[0].label).toBe('16 mar – 22 mar');
    expect(groupByPeriod(ms, 'month', 'en')[0].label).toBe('March 2026');
    expect(railLabel(new Date(2026, 2, 18), 'day', 'es')).toEqual({ main: '18', sub: 'm' });
    expect(railLabel(new Date(NaN), 'day', 'es')).toEqual({ main: '—' });
  });
});

describe('grouping a list already newest first', () => {
  // the fast path reads runs of a sorted list; a shuffled copy takes the general one
  const shuffled = <T>(xs: readonly T[]) =>
    xs
      .map((x, i) => [((i * 7919) % 13) + i / 1000, x] as const)
      .sort((a, b) => a[0] - b[0])
      .map(([, x]) => x);
  const byDate = <T extends { date: string }>(xs: readonly T[]) => [...xs].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
  const days = byDate([18, 18, 17, 15, 15, 14, 1, 31].map((d, i) => msg({ id: `d${i}`, date: iso(2026, d === 31 ? 1 : 3, d, 20 - i), unread: i % 3 === 0 })));
  const midnight = [
    msg({ id: 'm0', date: new Date(2026, 2, 18).toISOString() }),
    msg({ id: 'm1', date: new Date(2026, 2, 17, 23, 59, 59, 999).toISOString() }),
  ];
  const same = [msg({ id: 's0', date: iso(2026, 3, 18) }), msg({ id: 's1', date: iso(2026, 3, 18) }), msg({ id: 's2', date: iso(2026, 3, 17) })];

  it.each([
    ['days', days, 'day'],
    ['weeks', days, 'week'],
    ['months', days, 'month'],
    ['a message at midnight and one just before', midnight, 'day'],
    ['equal dates keeping their order', same, 'day'],
  ] as const)('gives the periods grouping in general gives: %s', (_name, list, scale) => {
    const groups = groupByPeriod(list, scale, 'es');
    const general = groupByPeriod(shuffled(list), scale, 'es');
    expect(groups.map((g) => ({ ...g, messages: g.messages.map((m) => m.id) }))).toEqual(general.map((g) => ({ ...g, messages: g.messages.map((m) => m.id) })));
    expect(groups.flatMap((g) => g.messages)).toEqual(list);
    expect(groups.map((g) => g.unread)).toEqual(groups.map((g) => g.messages.filter((m) => m.unread).length));
  });

  it.each([
    ['a date that is not a UTC stamp', [...days.slice(0, 5), msg({ id: 'x', date: '2026-03-18T10:00:00+02:00' })]],
    ['a date that cannot be read', [msg({ id: 'y', date: 'ayer' }), ...days]],
    ['a list out of time order', [days[2], days[0], ...days.slice(3)]],
  ])('falls back for %s and still never splits a period', (_name, list) => {
    const groups = groupByPeriod(list, 'day', 'es');
    expect(new Set(groups.map((g) => g.key)).size).toBe(groups.length);
    expect(groups.reduce((n, g) => n + g.messages.length, 0)).toBe(list.length);
  });

  it('puts a date that cannot be read in a period of its own, titled with a dash', () => {
    const groups = groupByPeriod([msg({ id: 'y', date: 'ayer' }), ...days], 'day', 'es');
    expect(groups.find((g) => g.messages.some((m) => m.id === 'y'))).toMatchObject({ label: '—', start: '', messages: [expect.objectContaining({ id: 'y' })] });
  });
});

describe('periods drawn around the part in sight', () => {
  // five periods of 100 px: tops 0, 100, 200, 300, 400, and the column 500 high
  const tops = periodTops([100, 100, 100, 100, 100]);
  it.each([
    ['from the top', 0, 150, [0, 2]],
    ['a band inside one period', 210, 250, [2, 3]],
    ['a band on a boundary', 200, 300, [2, 4]],
    ['a band past the end keeps the last', 900, 1000, [4, 5]],
    ['a band above the start', -300, -100, [0, 1]],
    ['everything', -1000, 5000, [0, 5]],
  ])('%s', (_name, top, bottom, expected) => {
    expect(periodRange(tops, top, bottom)).toEqual(expected);
  });

  it('draws nothing of nothing and sums the spacers', () => {
    expect(periodRange(periodTops([]), 0, 900)).toEqual([0, 0]);
    expect(periodTops([46, 470, 0])).toEqual([0, 46, 516, 516]);
    expect(estimateHeight(10, 8, false, false, 4)).toBe(46 + 2 * 188 + 48);
    expect(estimateHeight(10, 8, false, true, 4)).toBe(46);
    expect(estimateHeight(10, 8, true, false, 4)).toBe(46 + 3 * 188);
  });
});

describe('keeping work between mailbox changes', () => {
  const ms = [msg({ id: 'a', date: iso(2026, 3, 18, 9) }), msg({ id: 'b', date: iso(2026, 3, 18, 11) }), msg({ id: 'c', date: iso(2026, 3, 16) })];

  it('hands on the periods whose records did not change, and the whole list when none did', () => {
    const before = groupByPeriod(ms, 'day', 'es');
    expect(reuseGroups(before, groupByPeriod([...ms], 'day', 'es'))).toBe(before);
    const read = ms.map((m) => (m.id === 'c' ? { ...m, unread: true } : m));
    const after = reuseGroups(before, groupByPeriod(read, 'day', 'es'));
    expect(after).not.toBe(before);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).not.toBe(before[1]);
    expect(after[1]).toMatchObject({ unread: 1, messages: [read[2]] });
    // a message leaving a period is a change to it, as is a new period
    const gone = reuseGroups(before, groupByPeriod([ms[0], ms[2], msg({ id: 'd', date: iso(2026, 3, 20) })], 'day', 'es'));
    expect(gone.map((g) => g.messages.map((m) => m.id))).toEqual([['d'], ['a'], ['c']]);
    expect(gone[1]).not.toBe(before[0]);
    expect(gone[2]).toBe(before[1]);
    expect(reuseGroups([], before)).toBe(before);
  });

  it('patches the periods of records replaced in place, as grouping afresh would, and refuses any other change', () => {
    const before = groupByPeriod(ms, 'day', 'es');
    expect(patchGroups(ms, before, [...ms], 'day')).toBe(before);
    const read = ms.map((m) => (m.id === 'a' ? { ...m, unread: true } : m));
    const patched = patchGroups(ms, before, read, 'day')!;
    expect(patched).toEqual(groupByPeriod(read, 'day', 'es'));
    expect(patched[0]).not.toBe(before[0]);
    expect(patched[0]).toMatchObject({ unread: 1 });
    expect(patched[1]).toBe(before[1]);
    expect(patchGroups(ms, before, ms.slice(1), 'day')).toBe(null);
    expect(
      patchGroups(
        ms,
        before,
        ms.map((m) => (m.id === 'a' ? { ...m, date: iso(2026, 3, 1) } : m)),
        'day',
      ),
    ).toBe(null);
    expect(patchGroups(ms, before, [ms[1], ms[0], ms[2]], 'day')).toBe(null);
  });

  it('dates each record once per scale without mixing the scales up', () => {
    expect(groupByPeriod(ms, 'day', 'es')).toHaveLength(2);
    expect(groupByPeriod(ms, 'week', 'es').map((g) => g.messages.map((m) => m.id))).toEqual([['b', 'a', 'c']]);
    expect(groupByPeriod(ms, 'day', 'es').map((g) => g.key)).toEqual([String(new Date(2026, 2, 18).getTime()), String(new Date(2026, 2, 16).getTime())]);
  });
});

describe('periodCells', () => {
  const many = (n: number) => Array.from({ length: n }, (_, i) => msg({ id: `m${i}`, threadId: `t${i}`, date: iso(2026, 3, 18, 20 - i) }));

  it.each([
    // count, expanded, folded, window width, height: heading 46, rows of 188, "y más" 48
    [8, false, false, 1440, 46 + 2 * 188],
    [9, false, false, 1440, 46 + 2 * 188 + 48],
    [9, true, false, 1440, 46 + 3 * 188],
    [9, false, false, 1000, 46 + 3 * 188 + 48],
    [5, false, false, 600, 46 + 3 * 188],
    [30, false, true, 1440, 46],
  ])('stands %i messages (expanded %s, folded %s) at %i px about %i px tall before drawing them', (count, expanded, folded, width, height) => {
    expect(estimateHeight(count, 8, expanded, folded, gridColumns(width))).toBe(height);
  });

  it('limits a compact period of 13 to 12 and says how many are left', () => {
    const [g] = groupByPeriod(many(13), 'day', 'es');
    const out = periodCells(g, { limit: groupLimit('compacta'), pileThreads: true, groupBy: 'none' }, view);
    expect(out.cells).toHaveLength(12);
    expect(out.hidden).toBe(1);
    expect(periodCells(g, { limit: 12, pileThreads: true, groupBy: 'none' }, { ...view, expanded: true }).hidden).toBe(0);
    expect(groupLimit(undefined)).toBe(8);
  });

  it('piles a thread only when both messages are shown, and unties in order', () => {
    const ms = many(9);
    ms[8] = { ...ms[8], threadId: 't0' }; // the oldest joins the newest's thread but falls past the limit
    const [g] = groupByPeriod(ms, 'day', 'es');
    const opts = { limit: 8, pileThreads: true, groupBy: 'none' };
    expect(periodCells(g, opts, view).cells.every((c) => c.kind === 'envelope')).toBe(true);
    const open = periodCells(g, opts, { ...view, expanded: true });
    expect(open.cells[0]).toMatchObject({ kind: 'thread' });
    expect(open.cells).toHaveLength(8);
    const key = open.cells[0].kind === 'thread' ? open.cells[0].thread.key : '';
    const untied = periodCells(g, opts, { ...view, expanded: true, untied: new Set([key]) });
    expect(untied.cells.slice(0, 2).map((c) => c.key)).toEqual(['m0', 'm8']);
    expect(periodCells(g, { ...opts, pileThreads: false }, { ...view, expanded: true }).cells.every((c) => c.kind === 'envelope')).toBe(true);
  });

  it('gathers bundles after piles and before loose mail', () => {
    const ms = [
      msg({ id: 'a', threadId: 'x', date: iso(2026, 3, 18, 10), bundleId: 'news' }),
      msg({ id: 'b', threadId: 'y', date: iso(2026, 3, 18, 9) }),
      msg({ id: 'c', threadId: 'z', date: iso(2026, 3, 18, 8), bundleId: 'news' }),
    ];
    const [g] = groupByPeriod(ms, 'day', 'es');
    const out = periodCells(g, { limit: 8, pileThreads: true, groupBy: 'bundle' }, view);
    expect(out.cells.map((c) => c.key)).toEqual(['bundle:news', 'b']);
    const spread = periodCells(g, { limit: 8, pileThreads: true, groupBy: 'bundle' }, { ...view, spread: new Set(['news']) });
    expect(spread.cells.map((c) => c.key)).toEqual(['a', 'c', 'b']);
  });

  it('counts threads and sender shares once per mailbox', () => {
    const s = countMailStats([msg({ id: 'a' }), msg({ id: 'b' }), msg({ id: 'c', threadId: 'u', from: { name: 'B', email: 'b@x', hue: 0 } })]);
    expect(s.threadCount('t1')).toBe(2);
    expect(s.senderShare('ana@example.com')).toBe(1);
    expect(s.senderShare('b@x')).toBe(0.5);
    const cased = countMailStats([
      msg({ id: 'a', from: { name: 'B', email: 'B@X', hue: 0 } }),
      msg({ id: 'b', from: { name: 'B', email: 'b@x', hue: 0 } }),
      msg({ id: 'c' }),
    ]);
    expect(cased.senderShare('b@x')).toBe(1);
    expect(cased.senderShare('ana@example.com')).toBe(0.5);
  });
});

describe('desk boxes', () => {
  it('clamps into the layer and tells a 5 px press from a 6 px drag', () => {
    expect(clampBox({ x: -40, y: 9999 }, { width: 800, height: 600 })).toEqual({ x: 12, y: 468 });
    expect(clampBox({ x: 500, y: 50 }, { width: 100, height: 100 })).toEqual({ x: 12, y: 12 });
    expect(isBoxDrag(3, 4)).toBe(false);
    expect(isBoxDrag(6, 0)).toBe(true);
  });

  it('reserves strips by the side the boxes stand on, less the gutter', () => {
    expect(sideStrips(1200, [])).toEqual({ left: 0, right: 0 });
    expect(sideStrips(1200, [{ at: null }])).toEqual({ left: 156, right: 0 });
    expect(sideStrips(1200, [{ at: { x: 900, y: 0 } }])).toEqual({ left: 0, right: 156 });
    // 1848 wide: usable 1800, gutter 180 > 156, no strip needed
    expect(sideStrips(1848, [{ at: { x: 0, y: 0 } }])).toEqual({ left: 0, right: 0 });
    expect(sideStrips(1648, [{ at: { x: 0, y: 0 } }]).left).toBe(76);
  });
});

describe('timeline and board', () => {
  it('puts threads under day headings by their latest message', () => {
    const ms = [
      msg({ id: 'a', threadId: 'x', date: iso(2026, 3, 18, 10) }),
      msg({ id: 'b', threadId: 'y', date: iso(2026, 3, 17, 10) }),
      msg({ id: 'c', threadId: 'x', date: iso(2026, 3, 16, 10) }),
      msg({ id: 'd', threadId: 'x', date: iso(2026, 3, 15, 10) }),
    ];
    const days = timelineDays(ms, (d) => d.slice(0, 10));
    expect(days.map((d) => [d.label, d.threads.map((t) => t.latest.id)])).toEqual([
      [iso(2026, 3, 18, 10).slice(0, 10), ['a']],
      [iso(2026, 3, 17, 10).slice(0, 10), ['b']],
    ]);
    expect(days[0].threads[0].previous.map((m) => m.id)).toEqual(['d', 'c']);
  });

  it('leaves trash, spam, sent and the outbox off the board and keeps 60 a lane', () => {
    const ms = [
      ...Array.from({ length: 61 }, (_, i) => msg({ id: `p${i}`, date: new Date(2026, 0, 1, 0, i).toISOString(), folder: i === 0 ? 'drafts' : 'inbox' })),
      msg({ id: 'o', folder: 'outbox', boardLane: 'to-reply' }),
      msg({ id: 's', folder: 'sent', boardLane: 'to-reply' }),
      msg({ id: 'x', folder: 'box', boardLane: 'to-reply', boxId: 'box-1' }),
      msg({ id: 'bad', boardLane: 'nowhere' }),
    ];
    const lanes = laneMessages(ms);
    expect(boardLanes.map((l) => l.id)).toEqual(['pending', 'to-reply', 'archived']);
    expect(lanes.pending).toHaveLength(60);
    expect(lanes.pending[0].id).toBe('p60');
    expect(lanes.pending.map((m) => m.id)).not.toContain('p0');
    expect(lanes['to-reply'].map((m) => m.id)).toEqual(['x']);
  });
});

describe('palette and burn dialog', () => {
  const commands = [
    { id: 'nav-desk', label: 'Escritorio' },
    { id: 'nav-timeline', label: 'Línea de tiempo' },
  ];
  it('matches labels, not ids, and keeps the keys inside the list', () => {
    expect(matchCommands(commands, 'nav')).toEqual([]);
    expect(matchCommands(commands, 'escr').map((c) => c.id)).toEqual(['nav-desk']);
    expect(matchCommands(commands, '   ')).toHaveLength(2);
    expect(matchCommands(commands, 'de ')).toHaveLength(1);
    const entries = paletteEntries([], { messages: Array.from({ length: 12 }, (_, i) => i), contacts: ['c'], labels: ['l'] });
    expect(entries.map((e) => e.kind)).toEqual([...Array(8).fill('message'), 'contact', 'label']);
    expect(entries[moveHighlight(7, 1, entries.length)].kind).toBe('contact');
    expect(moveHighlight(9, 1, entries.length)).toBe(9);
    expect(moveHighlight(0, -1, entries.length)).toBe(0);
  });

  it('lists three subjects and counts only messages that still exist', () => {
    const ms = ['a', 'b', 'c', 'd', 'e'].map((id) => msg({ id, subject: `S-${id}` }));
    expect(burnSummary(['a', 'b', 'c', 'd', 'e'], ms)).toEqual({ count: 5, bodyKey: 'trash.burnMany', subjects: ['S-a', 'S-b', 'S-c'], more: 2 });
    expect(burnSummary(['a', 'b', 'c', 'd', 'e'], ms.slice(1))).toMatchObject({ count: 4, subjects: ['S-b', 'S-c', 'S-d'], more: 1 });
    expect(burnSummary(['a', 'gone'], ms)).toMatchObject({ count: 1, bodyKey: 'trash.burnOne', more: 0 });
  });
});
