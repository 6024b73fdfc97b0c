import { readsUnread } from '../../model/ownLetters';
import { enUS, es } from 'date-fns/locale';
import { currentDateFormat, formatScaleTitle } from '../../i18n/dates';
import { formatPattern } from '../../i18n/patternFormat';
import { isUtcStamp } from '../../model/folderView';
import { replacedPositions } from '../../model/messageChanges';
import type { MessageShape } from '../shapes';

export type Scale = 'day' | 'week' | 'month';

export interface DeskGroup<M extends MessageShape = MessageShape> {
  key: string;
  label: string;
  start: string;
  messages: M[];
  unread: number;
}

const localeOf = (language: string) => (language === 'es' ? es : enUS);

/** Local midnight of the period a moment falls in: the day, the Monday of its week, or the 1st. */
export function periodStart(date: Date, scale: Scale): Date {
  const d = new Date(date.getFullYear(), date.getMonth(), date.getDate());
  if (scale === 'month') d.setDate(1);
  if (scale === 'week') d.setDate(d.getDate() - ((d.getDay() + 6) % 7));
  return d;
}

// A capsule's label is the same every time its period is drawn: formatted once.
const railLabels = new Map<string, { main: string; sub?: string }>();

export function railLabel(start: Date, scale: Scale, language: string): { main: string; sub?: string } {
  if (Number.isNaN(start.getTime())) return { main: '—' };
  const key = `${scale} ${language} ${start.getTime()}`;
  let known = railLabels.get(key);
  if (!known) {
    const locale = localeOf(language);
    if (scale === 'month') known = { main: formatPattern(start, 'MMM', locale) };
    else if (scale === 'week') known = { main: formatPattern(start, 'd MMM', locale) };
    else known = { main: formatPattern(start, 'd', locale), sub: formatPattern(start, 'EEEEE', locale) };
    railLabels.set(key, known);
  }
  return known;
}

const byDateDesc = (a: MessageShape, b: MessageShape) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0);

// Period starts by message record: a record that did not change is not dated again.
const starts = new WeakMap<MessageShape, Partial<Record<Scale, number>>>();

function startOf(m: MessageShape, scale: Scale): number {
  let known = starts.get(m);
  if (!known) starts.set(m, (known = {}));
  return (known[scale] ??= periodStart(new Date(m.date), scale).getTime());
}

/**
 * Messages into periods, newest period first, each newest first. `stamped`: the list is
 * newest first and every date a UTC stamp (a kept folder view knows), so each period's end is
 * found by binary search and no other message is looked at.
 */
export function groupByPeriod<M extends MessageShape>(messages: readonly M[], scale: Scale, language: string, stamped = false): DeskGroup<M>[] {
  const runs = stamped ? groupStamped(messages, scale, language) : groupRuns(messages, scale, language);
  if (runs) return runs;
  const groups = new Map<number, M[]>();
  for (const m of messages) {
    const start = startOf(m, scale);
    const list = groups.get(start);
    if (list) list.push(m);
    else groups.set(start, [m]);
  }
  return [...groups.entries()]
    .sort((a, b) => b[0] - a[0])
    .map(([start, list]) => {
      const sorted = list.sort(byDateDesc);
      return periodGroup(start, scale, language, sorted, countUnread(sorted));
    });
}

/**
 * A period whose title and start are written when first read: a year of days is grouped at
 * once, but only the periods drawn (and their rail capsules) are ever named.
 */
function periodGroup<M extends MessageShape>(start: number, scale: Scale, language: string, messages: M[], unread?: number): DeskGroup<M> {
  let names: { label: string; start: string } | undefined;
  const named = () => (names ??= periodNames(start, scale, language));
  return {
    key: String(start),
    get label() {
      return named().label;
    },
    get start() {
      return named().start;
    },
    messages,
    // counted when first read unless known: the rail and the periods drawn read a few
    get unread() {
      return (unread ??= countUnread(messages));
    },
  };
}

function countUnread(messages: readonly MessageShape[]): number {
  let n = 0;
  for (const m of messages) if (readsUnread(m)) n++;
  return n;
}

/** The periods of a list newest first whose dates are all UTC stamps: each period ends where the first older stamp stands. */
function groupStamped<M extends MessageShape>(messages: readonly M[], scale: Scale, language: string): DeskGroup<M>[] | null {
  const out: DeskGroup<M>[] = [];
  for (let from = 0; from < messages.length;) {
    const start = periodStart(new Date(messages[from].date), scale).getTime();
    if (Number.isNaN(start)) return null;
    const startStamp = new Date(start).toISOString();
    let lo = from + 1;
    let hi = messages.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (messages[mid].date >= startStamp) lo = mid + 1;
      else hi = mid;
    }
    out.push(periodGroup(start, scale, language, messages.slice(from, lo)));
    from = lo;
  }
  return out;
}

/**
 * The periods of a list already newest first (as a folder view is) cut into runs: a message
 * belongs to the period of the run's first message while its stamp is not before that
 * period's start, so only a period's first message is dated. Null unless every date is a
 * UTC stamp in that order, for otherwise a period could be split.
 */
function groupRuns<M extends MessageShape>(messages: readonly M[], scale: Scale, language: string): DeskGroup<M>[] | null {
  const out: DeskGroup<M>[] = [];
  let from = 0;
  let start = NaN;
  let startStamp = '';
  let unread = 0;
  let previous = '';
  const close = (to: number) => out.push(periodGroup(start, scale, language, messages.slice(from, to), unread));
  for (let i = 0; i < messages.length; i++) {
    const m = messages[i];
    const date = m.date;
    if (!isUtcStamp(date) || (i > 0 && date > previous)) return null;
    previous = date;
    if (i === 0 || date < startStamp) {
      if (i > 0) close(i);
      start = periodStart(new Date(date), scale).getTime();
      if (Number.isNaN(start)) return null;
      startStamp = new Date(start).toISOString();
      from = i;
      unread = 0;
    }
    if (readsUnread(m)) unread++;
  }
  if (messages.length > 0) close(messages.length);
  return out;
}

// A period's title and start are the same every time it is grouped on one day and in one date
// format ("Hoy" becomes "Ayer" at midnight): named once.
const names = new Map<string, { label: string; start: string }>();

function periodNames(start: number, scale: Scale, language: string): { label: string; start: string } {
  const now = new Date();
  const key = `${scale} ${language} ${currentDateFormat()} ${now.toDateString()} ${start}`;
  let known = names.get(key);
  if (!known) {
    const when = new Date(start);
    // a message whose date cannot be read lies in a period of its own rather than stopping the desk
    known = Number.isNaN(start) ? { label: '—', start: '' } : { label: formatScaleTitle(when, scale, language, now), start: when.toISOString() };
    names.set(key, known);
  }
  return known;
}

/**
 * The periods after records were replaced in place (same message, same date, same position,
 * as marking read or starring does), patched from the periods before: only the periods holding
 * a replaced record are new. Null when the list changed otherwise and must be grouped afresh.
 */
export function patchGroups<M extends MessageShape>(
  before: readonly M[],
  groups: readonly DeskGroup<M>[],
  after: readonly M[],
  scale: Scale,
): DeskGroup<M>[] | null {
  const at = replacedPositions(before, after);
  if (!at) return null;
  const replaced = new Map<M, M>();
  for (const i of at) {
    const a = before[i];
    const b = after[i];
    if (a === b) continue;
    if (a.date !== b.date) return null;
    replaced.set(a, b);
  }
  if (replaced.size === 0) return groups as DeskGroup<M>[];
  const touched = new Set<string>();
  for (const m of replaced.keys()) touched.add(String(startOf(m, scale)));
  return groups.map((g) => {
    if (!touched.has(g.key)) return g;
    const messages = g.messages.map((m) => replaced.get(m) ?? m);
    let unread = 0;
    for (const m of messages) if (readsUnread(m)) unread++;
    return { ...g, messages, unread };
  });
}

/**
 * The periods of a list that kept the head of the one before (older mail put after it, or
 * records taken from its end), newest first with UTC stamps: the periods that end before the
 * first record that differs stand as they were, the rest are grouped again. Null when the two
 * share less than half their records at the head, where grouping all afresh costs about as much.
 */
export function extendGroups<M extends MessageShape>(
  before: readonly M[],
  groups: readonly DeskGroup<M>[],
  after: readonly M[],
  scale: Scale,
  language: string,
): DeskGroup<M>[] | null {
  const shorter = Math.min(before.length, after.length);
  let head = 0;
  while (head < shorter && before[head] === after[head]) head++;
  if (head < after.length >> 1 || head < before.length >> 1) return null;
  // a period ending before `head` ended at a record both lists hold, older than its start
  let kept = 0;
  let end = 0;
  while (kept < groups.length && end + groups[kept].messages.length < head) end += groups[kept++].messages.length;
  const rest = groupStamped(after.slice(end), scale, language);
  if (!rest) return null;
  return [...groups.slice(0, kept), ...reuseGroups(groups.slice(kept), rest)];
}

export const groupLimit = (density: string | undefined) => (density === 'compacta' ? 12 : 8);

/** Columns of a period's grid at a window width, as desk.css lays it out (40rem and 80rem). */
export const gridColumns = (windowWidth: number) => (windowWidth >= 1280 ? 4 : windowWidth >= 640 ? 3 : 2);

const HEAD_HEIGHT = 46;
const ROW_HEIGHT = 188;
const MORE_HEIGHT = 48;

/** About how tall a period stands before it is drawn: its heading, its rows of envelopes and its "y más". */
export function estimateHeight(count: number, limit: number, expanded: boolean, folded: boolean, columns: number): number {
  if (folded) return HEAD_HEIGHT;
  const shown = expanded ? count : Math.min(count, limit);
  return HEAD_HEIGHT + Math.ceil(shown / columns) * ROW_HEIGHT + (count > limit && !expanded ? MORE_HEIGHT : 0);
}

export interface ThreadGroupShape<M extends MessageShape = MessageShape> {
  key: string;
  threadId: string;
  latest: M;
  previous: M[];
}

/** Threads by account and thread id, in the order of their first message; inside oldest first. */
export function groupThreads<M extends MessageShape>(messages: readonly M[]): ThreadGroupShape<M>[] {
  const order: string[] = [];
  const byKey = new Map<string, M[]>();
  for (const m of messages) {
    const key = `${m.accountId}\u0000${m.threadId}`;
    const list = byKey.get(key);
    if (list) list.push(m);
    else {
      byKey.set(key, [m]);
      order.push(key);
    }
  }
  return order.map((key) => {
    const list = [...byKey.get(key)!].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    const latest = list[list.length - 1];
    return { key, threadId: latest.threadId, latest, previous: list.slice(0, -1) };
  });
}

export type DeskCell<M extends MessageShape = MessageShape> =
  | { kind: 'thread'; key: string; thread: ThreadGroupShape<M> }
  | { kind: 'bundle'; key: string; bundleId: string; messages: M[] }
  | { kind: 'envelope'; key: string; message: M };

export interface PeriodView {
  expanded: boolean;
  untied: ReadonlySet<string>;
  spread: ReadonlySet<string>;
}

/** What one period's grid holds, in order: piles, untied threads, bundles, spread bundles, loose mail. */
export function periodCells<M extends MessageShape>(
  group: DeskGroup<M>,
  options: { limit: number; pileThreads: boolean; groupBy: string },
  view: PeriodView,
): { cells: DeskCell<M>[]; hidden: number } {
  const shown = view.expanded ? group.messages : group.messages.slice(0, options.limit);
  const hidden = group.messages.length - shown.length;
  let loose: M[] = shown;
  const piles: DeskCell<M>[] = [];
  const untiedCells: DeskCell<M>[] = [];
  if (options.pileThreads) {
    const inPile = new Set<string>();
    for (const thread of groupThreads(shown)) {
      if (thread.previous.length === 0) continue;
      const members = [thread.latest, ...thread.previous];
      members.forEach((m) => inPile.add(m.id));
      if (view.untied.has(thread.key)) {
        const earlier = [...thread.previous].sort(byDateDesc);
        for (const m of [thread.latest, ...earlier]) untiedCells.push({ kind: 'envelope', key: m.id, message: m });
      } else piles.push({ kind: 'thread', key: `thread:${thread.key}`, thread });
    }
    loose = shown.filter((m) => !inPile.has(m.id));
  }
  const bundles: DeskCell<M>[] = [];
  const spreadCells: DeskCell<M>[] = [];
  if (options.groupBy === 'bundle') {
    const order: string[] = [];
    const byBundle = new Map<string, M[]>();
    for (const m of loose) {
      if (!m.bundleId) continue;
      const list = byBundle.get(m.bundleId);
      if (list) list.push(m);
      else {
        byBundle.set(m.bundleId, [m]);
        order.push(m.bundleId);
      }
    }
    for (const id of order) {
      const list = byBundle.get(id)!;
      if (view.spread.has(id)) list.forEach((m) => spreadCells.push({ kind: 'envelope', key: m.id, message: m }));
      else bundles.push({ kind: 'bundle', key: `bundle:${id}`, bundleId: id, messages: list });
    }
    loose = loose.filter((m) => !m.bundleId);
  }
  return {
    cells: [...piles, ...untiedCells, ...bundles, ...spreadCells, ...loose.map((m) => ({ kind: 'envelope' as const, key: m.id, message: m }))],
    hidden,
  };
}

const sameList = <T>(a: readonly T[], b: readonly T[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/**
 * The new periods, handing on each previous period whose messages are the very same records
 * in the same order, so a change to one message redraws only the period that holds it.
 */
export function reuseGroups<M extends MessageShape>(previous: readonly DeskGroup<M>[], next: DeskGroup<M>[]): DeskGroup<M>[] {
  if (previous.length === 0) return next;
  const byKey = new Map(previous.map((g) => [g.key, g]));
  let reused = 0;
  const out = next.map((g) => {
    const old = byKey.get(g.key);
    // the same scale and language: the same key is the same title
    if (!old || !sameList(old.messages, g.messages)) return g;
    reused++;
    return old;
  });
  return reused === previous.length && out.length === previous.length ? (previous as DeskGroup<M>[]) : out;
}

/** The periods the rail offers: with `workWeekOnly` on, the day scale leaves Saturdays and Sundays out (the desk keeps their mail). */
export function railPeriods(groups: DeskGroup[], scale: Scale, workWeekOnly: boolean): DeskGroup[] {
  if (!workWeekOnly || scale !== 'day') return groups;
  const kept = groups.filter((g) => {
    const day = new Date(g.start).getDay();
    return day !== 0 && day !== 6;
  });
  return kept.length === groups.length ? groups : kept;
}
