// The messages a folder view shows, newest first, kept per view with its unread count and
// brought up to date from the last messages array it saw: a change replaces, drops or brings a
// few records (a flag, a move, a delete, an arrival), and filtering and sorting every message
// again for each of them costs far more than the change. A record taken away is found in the
// view by binary search on its date, one brought in is inserted the same way. The answers are
// always those a fresh filter and stable sort would give: where a patch could not tell the
// order (a new record dated the same as one shown) or too much changed, the view is made afresh.
import { isOwnLetter, readsUnread } from './ownLetters';
import { messageDiff } from './messageDiff';
import { noteReplaced } from './messageChanges';
import type { Folder, Message } from './types';
import { foldText } from '../shared/text';

export type FolderView = Folder | 'starred';

export interface FolderViewSpec {
  folder: FolderView;
  query: string;
  accountId: string;
  labelId?: string;
}

export function inFolder(message: Message, folder: FolderView): boolean {
  return folder === 'starred' ? message.starred : message.folder === folder;
}

function newestFirst(a: Message, b: Message): number {
  return a.date < b.date ? 1 : a.date > b.date ? -1 : 0;
}

function viewFilter(spec: FolderViewSpec): (m: Message) => boolean {
  const q = foldText(spec.query.trim());
  const { folder, accountId, labelId } = spec;
  return (m) =>
    (!accountId || !m.accountId || m.accountId === accountId) &&
    inFolder(m, folder) &&
    (!labelId || m.labels.includes(labelId)) &&
    (!q || foldText(`${m.from.name} ${m.from.email} ${m.subject} ${m.preview}`).includes(q));
}

/** The view computed from nothing: filter, then a stable sort newest first. */
export function computeFolderView(messages: readonly Message[], spec: FolderViewSpec): Message[] {
  return messages.filter(viewFilter(spec)).sort(newestFirst);
}

/** A folder view as kept: its messages and what the desk shows about them. */
export interface KeptView {
  /** Newest first; messages of the same date in mailbox order. */
  readonly messages: readonly Message[];
  /** How many of them are unread. */
  readonly unread: number;
  /** How many have a date that is not a UTC stamp as toISOString writes it (for those, text order is not time order). */
  readonly odd: number;
}

// A UTC timestamp as toISOString writes it: for these, text order is time order.
export const isUtcStamp = (date: string) => date.length === 24 && date.charCodeAt(10) === 84 && date.charCodeAt(23) === 90;

interface Remembered {
  source: readonly Message[];
  view: KeptView;
  keep: (m: Message) => boolean;
}

/** The records of an ordered list that `keep` takes, counted in the same walk. */
function filtered(ordered: readonly Message[], keep: (m: Message) => boolean): KeptView {
  const messages: Message[] = [];
  let unread = 0;
  let odd = 0;
  for (const m of ordered) {
    if (!keep(m)) continue;
    messages.push(m);
    if (readsUnread(m)) unread++;
    if (!isUtcStamp(m.date)) odd++;
  }
  return { messages, unread, odd };
}

/** Where a record stands in a view: found by its date (the view is sorted by it), then by identity among equal dates. */
function indexInView(shown: readonly Message[], m: Message): number {
  let i = firstNotNewer(shown, m.date);
  for (; i < shown.length && shown[i].date === m.date; i++) if (shown[i] === m) return i;
  return -1;
}

/** The first place in a view whose date is not after `date`. */
function firstNotNewer(shown: readonly Message[], date: string): number {
  let lo = 0;
  let hi = shown.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (shown[mid].date > date) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The view of `next` from the view kept for `before.source`, or null when the change is not one
 * a patch keeps exact (a record brought in dated the same as one shown: its place among them
 * follows the mailbox order, which the view does not hold) or too many records changed.
 */
function patched(before: Remembered, next: readonly Message[]): KeptView | null {
  const { source, view, keep } = before;
  const diff = messageDiff(source, next, Math.max(64, next.length >> 3));
  if (!diff) return null;
  const shown = view.messages;
  let { unread, odd } = view;
  // places in the view replaced (the record) or left (null), and the records coming in
  const slots = new Map<number, Message | null>();
  const come: Message[] = [];
  const leave = (m: Message) => {
    const i = indexInView(shown, m);
    if (i < 0 || slots.has(i)) return false;
    slots.set(i, null);
    if (readsUnread(m)) unread--;
    if (!isUtcStamp(m.date)) odd--;
    return true;
  };
  const enter = (m: Message) => {
    come.push(m);
    if (readsUnread(m)) unread++;
    if (!isUtcStamp(m.date)) odd++;
  };
  const { removed, added, paired } = diff;
  if (paired) {
    for (let k = 0; k < removed.length; k++) {
      const old = removed[k];
      const now = added[k];
      if (old === now) continue;
      const was = keep(old);
      const is = keep(now);
      if (was && is && old.date === now.date) {
        // same place in the mailbox, same date: same place in the view
        const i = indexInView(shown, old);
        if (i < 0 || slots.has(i)) return null;
        slots.set(i, now);
        unread += Number(readsUnread(now)) - Number(readsUnread(old));
        continue;
      }
      if (was && !leave(old)) return null;
      if (is) enter(now);
    }
  } else {
    for (const old of removed) if (keep(old) && !leave(old)) return null;
    for (const now of added) if (keep(now)) enter(now);
  }
  if (slots.size === 0 && come.length === 0) return view;
  const touched = [...slots.keys()].sort((a, b) => a - b);
  if (come.length === 0 && touched.every((i) => slots.get(i))) {
    const out = shown.slice();
    for (const i of touched) out[i] = slots.get(i)!;
    // the desk's periods patch these places alone
    noteReplaced(shown, out, touched);
    return { messages: out, unread, odd };
  }
  // stable: records of one date keep the mailbox order they came in
  come.sort(newestFirst);
  const places: number[] = [];
  for (const m of come) {
    const at = firstNotNewer(shown, m.date);
    // a record of the same date staying in the view: which goes first is the mailbox's order
    for (let k = at; k < shown.length && shown[k].date === m.date; k++) if (slots.get(k) !== null) return null;
    places.push(at);
  }
  const pieces: Message[][] = [];
  let from = 0;
  let t = 0;
  let c = 0;
  while (t < touched.length || c < come.length) {
    const slot = t < touched.length ? touched[t] : Infinity;
    if (c < come.length && places[c] <= slot) {
      pieces.push(shown.slice(from, places[c]), [come[c]]);
      from = places[c];
      c++;
    } else {
      const put = slots.get(slot);
      pieces.push(shown.slice(from, slot), put ? [put] : []);
      from = slot + 1;
      t++;
    }
  }
  pieces.push(shown.slice(from));
  return { messages: ([] as Message[]).concat(...pieces), unread, odd };
}

/**
 * The newest part of a view: every message of it dated at or after some moment, in view order
 * (so the first records of the whole view, exactly), with the counts of the whole view.
 */
export interface HeadView extends KeptView {
  /** How many messages the whole view holds. */
  readonly total: number;
  /** Whether `messages` is the whole view. */
  readonly complete: boolean;
  /** Every record of the whole view, in mailbox order unless complete: for counts that need no order. */
  readonly records: readonly Message[];
}

export interface FolderViewCache {
  (messages: readonly Message[], spec: FolderViewSpec): readonly Message[];
  /** The view with its counts; the same object while nothing in it changed. */
  kept(messages: readonly Message[], spec: FolderViewSpec): KeptView;
  /**
   * The view when it is known or cheap to bring up to date; else its newest part, grown until
   * `enough` says it holds what will be drawn, without sorting the rest. The whole view is
   * made from the same pass when `kept` is first asked for it. The same object for the same
   * messages while nothing else was asked.
   */
  head(messages: readonly Message[], spec: FolderViewSpec, enough: ((head: readonly Message[]) => boolean) | null): HeadView;
  /** How the answers were reached since the cache was made: for tests and benchmarks. */
  readonly stats: { computed: number; patched: number; reused: number };
}

/** The wider view a view narrows: without its label, else without its search, else without its account; none for a plain folder. */
const viewKey = (spec: FolderViewSpec) => JSON.stringify([spec.folder, foldText(spec.query.trim()), spec.accountId, spec.labelId ?? '']);

// Below this many messages in a view, sorting them all costs less than working out a head.
const HEAD_FROM = 2000;
const DAY = 86_400_000;

/** A view's records in mailbox order, not yet sorted, with the counts of the view. */
interface Unsorted {
  source: readonly Message[];
  keep: (m: Message) => boolean;
  view: KeptView;
  newest: string;
  /**
   * In mailbox order, every record of the view dated within `recentSpan` of the newest date
   * (perhaps a few older ones): a head that reaches no further back is cut from these alone.
   */
  recent: readonly Message[];
  recentSpan: number;
  head: HeadView | null;
}

/** The stamp of a moment, or `otherwise` where there is none (a date out of range). */
function stampAt(ms: number, otherwise: string): string {
  const d = new Date(ms);
  return Number.isNaN(d.getTime()) ? otherwise : d.toISOString();
}

/**
 * A plain folder's records and counts in one walk, gathering the recent ones as it goes. The
 * newest date is only known at the end, so a record is gathered when it is no older than
 * `recentSpan` before the newest date seen so far (a floor that only rises, moved once the
 * newest date passed it by a day): every record within the span of the final newest date is
 * among them. The walk runs once over every message, cold, as the desk first draws: the
 * folder test, the unread test and the stamp test are written out in the loop, as calls per
 * record cost several times the walk itself before the engine has optimised it.
 */
function unsorted(source: readonly Message[], folder: FolderView, recentSpan: number): Unsorted {
  const messages: Message[] = [];
  const recent: Message[] = [];
  const starred = folder === 'starred';
  // in a real folder every record has that folder: unread reads as the flag says, unless the folder is the user's own
  const own = !starred && isOwnLetter({ folder });
  let unread = 0;
  let odd = 0;
  let newest = '';
  let floor = '';
  let moveFloorAfter = '';
  for (let i = 0; i < source.length; i++) {
    const m = source[i];
    if (starred ? !m.starred : m.folder !== folder) continue;
    messages.push(m);
    if (starred ? readsUnread(m) : m.unread && !own) unread++;
    const date = m.date;
    // isUtcStamp, written out
    if (date.length !== 24 || date.charCodeAt(10) !== 84 || date.charCodeAt(23) !== 90) {
      odd++;
      continue;
    }
    if (date > newest) {
      newest = date;
      const at = date > moveFloorAfter ? Date.parse(date) : NaN;
      // a lower floor only gathers more: one that cannot be worked out stays where it was
      if (!Number.isNaN(at)) {
        floor = stampAt(at - recentSpan, floor);
        moveFloorAfter = stampAt(at + DAY, '\uffff');
      }
    }
    if (date >= floor) recent.push(m);
  }
  // (with a date that is not a stamp there is no head, and the newest stamp is not needed)
  return { source, keep: (m) => inFolder(m, folder), view: { messages, unread, odd }, newest, recent, recentSpan, head: null };
}

// How far back from the newest date a head reaches, tried in turn.
const SPANS = [1, 4, 16, 64, 256, 1024].map((days) => days * DAY);
// How far back the records gathered in the view's walk reach: enough for the desk's first periods by day or by week.
const RECENT_SPAN = 64 * DAY;

/**
 * The view's records dated from a moment on, sorted: the moment steps back from the newest
 * date, a day and then four times as far each time, until `enough`; null once that would be
 * the whole view. Only for a view whose dates are all UTC stamps, where text order is time
 * order. One pass sorts the records into those spans, each keeping the mailbox order: the
 * recent records while the span stays within theirs, else all of them.
 */
function newestPart(from: Unsorted, enough: (head: readonly Message[]) => boolean): HeadView | null {
  const all = from.view.messages;
  const latest = Date.parse(from.newest);
  if (all.length === 0 || Number.isNaN(latest)) return null;
  const within = SPANS.filter((span) => span <= from.recentSpan);
  return (within.length > 0 && cut(from, from.recent, within, latest, enough)) || cut(from, all, SPANS, latest, enough);
}

function cut(
  from: Unsorted,
  records: readonly Message[],
  spans: readonly number[],
  latest: number,
  enough: (head: readonly Message[]) => boolean,
): HeadView | null {
  const all = from.view.messages;
  const since = spans.map((span) => new Date(latest - span).toISOString());
  const within: Message[][] = spans.map(() => []);
  const widest = spans.length - 1;
  for (const m of records) {
    // most records are old: the widest span is tried first
    if (m.date < since[widest]) continue;
    let k = widest;
    while (k > 0 && m.date >= since[k - 1]) k--;
    within[k].push(m);
  }
  let part: Message[] = [];
  for (const inSpan of within) {
    part = part.concat(inSpan);
    if (part.length === all.length) return null;
    // stable: records of one date, all in one span, keep the mailbox order
    if (inSpan.length > 0 && enough(part.sort(newestFirst))) return { ...from.view, messages: part, total: all.length, complete: false, records: all };
  }
  return null;
}

const wholeHead = (view: KeptView): HeadView => ({ ...view, total: view.messages.length, complete: true, records: view.messages });

function widerSpec(spec: FolderViewSpec): FolderViewSpec | null {
  if (spec.labelId) return { ...spec, labelId: undefined };
  if (spec.query.trim()) return { ...spec, query: '' };
  if (spec.accountId) return { ...spec, accountId: '' };
  return null;
}

/**
 * A folder view function that keeps the last answer for each of up to `views` distinct views
 * (folder, query, account, label), the least recently asked forgotten first. A view made
 * afresh filters the wider view it narrows (kept the same way), so only a plain folder is
 * ever sorted. The answer is shared between callers: it must not be changed. A plain view of
 * `headFrom` records or more may be given as a head (`head`).
 */
export function folderViewCache(views = 32, headFrom = HEAD_FROM, recentSpan = RECENT_SPAN): FolderViewCache {
  const remembered = new Map<string, Remembered>();
  // plain views filtered for a head but not sorted yet, by key; dropped once sorted or outdated
  const pending = new Map<string, Unsorted>();
  const wholeHeads = new WeakMap<KeptView, HeadView>();
  const stats = { computed: 0, patched: 0, reused: 0 };
  const kept = (messages: readonly Message[], spec: FolderViewSpec): KeptView => {
    const key = viewKey(spec);
    const before = remembered.get(key);
    const waiting = pending.get(key);
    pending.delete(key);
    let view: KeptView | null = null;
    let keep = before?.keep;
    if (before && before.source === messages) {
      stats.reused++;
      view = before.view;
    } else if (before) {
      view = patched(before, messages);
      if (view) stats.patched++;
    }
    if (!view && waiting?.source === messages) {
      // filtered already for its head: only the sort is left (of a copy: the head hands the records out)
      keep = waiting.keep;
      view = { ...waiting.view, messages: waiting.view.messages.slice().sort(newestFirst) };
      stats.computed++;
    }
    if (!view || !keep) {
      keep = viewFilter(spec);
      const wider = widerSpec(spec);
      if (wider) view = filtered(kept(messages, wider).messages, keep);
      else {
        const made = filtered(messages, keep);
        (made.messages as Message[]).sort(newestFirst);
        view = made;
      }
      stats.computed++;
    }
    remembered.delete(key);
    remembered.set(key, { source: messages, view, keep });
    if (remembered.size > views) remembered.delete(remembered.keys().next().value as string);
    return view;
  };
  const whole = (view: KeptView) => {
    let head = wholeHeads.get(view);
    if (!head) wholeHeads.set(view, (head = wholeHead(view)));
    return head;
  };
  const head = (messages: readonly Message[], spec: FolderViewSpec, enough: ((head: readonly Message[]) => boolean) | null): HeadView => {
    const key = viewKey(spec);
    // known, or patched from what is known: as cheap as a head; a narrower view filters the whole wider one
    if (!enough || remembered.has(key) || widerSpec(spec)) return whole(kept(messages, spec));
    let waiting = pending.get(key);
    if (waiting?.source !== messages) {
      // no search, label or account (else there is a wider view): the folder alone
      waiting = unsorted(messages, spec.folder, recentSpan);
      pending.set(key, waiting);
    }
    const { view } = waiting;
    // few enough to sort, or dates whose text order is not time order
    if (view.messages.length < headFrom || view.odd > 0) return whole(kept(messages, spec));
    if (!waiting.head || !enough(waiting.head.messages)) {
      const part = newestPart(waiting, enough);
      if (!part) return whole(kept(messages, spec));
      waiting.head = part;
    }
    return waiting.head;
  };
  const view = (messages: readonly Message[], spec: FolderViewSpec) => kept(messages, spec).messages;
  return Object.assign(view, { kept, head, stats });
}

/** Names an account's folder that has no older mail left on the server; "" as the account stands for every account. */
export function olderKey(accountId: string, folder: string): string {
  return `${accountId}\0${folder}`;
}
