// The messages a folder view shows, newest first, remembered per view and brought up to date
// from the last messages array it saw: most mailbox changes replace a few message records
// (a flag, a move) or drop some, and filtering and sorting every message again for each of
// them costs more than the change itself. The answers are always those a fresh filter and
// stable sort would give; when a change could move a message within the order or bring one
// into the view, the view is computed afresh.
import { notedReplacements, noteReplaced } from './messageChanges';
import type { Folder, Message } from './types';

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
  const q = spec.query.trim().toLowerCase();
  const { folder, accountId, labelId } = spec;
  return (m) =>
    (!accountId || !m.accountId || m.accountId === accountId) &&
    inFolder(m, folder) &&
    (!labelId || m.labels.includes(labelId)) &&
    (!q || `${m.from.name} ${m.from.email} ${m.subject} ${m.preview}`.toLowerCase().includes(q));
}

/** The view computed from nothing: filter, then a stable sort newest first. */
export function computeFolderView(messages: readonly Message[], spec: FolderViewSpec): Message[] {
  return messages.filter(viewFilter(spec)).sort(newestFirst);
}

interface Remembered {
  source: readonly Message[];
  shown: readonly Message[];
  keep: (m: Message) => boolean;
}

/**
 * The view of `next` from the view of `before`, or null when the change is not one a patch
 * keeps exact: ids in `next` that `before` did not hold in that order (an added or reordered
 * message), a message coming into the view, or one that stays but changes its date.
 */
function patched(before: Remembered, next: readonly Message[]): readonly Message[] | null {
  const { source, shown, keep } = before;
  const at = notedReplacements(source, next);
  if (at) return patchedAt(before, next, at);
  if (next.length > source.length) return null;
  const replaced = new Map<Message, Message>();
  const dropped = new Set<Message>();
  let j = 0;
  for (let i = 0; i < source.length; i++) {
    const old = source[i];
    const now = next[j];
    if (now === old) {
      j++;
      continue;
    }
    const wasShown = keep(old);
    if (now === undefined || now.id !== old.id) {
      // gone from the array
      if (wasShown) dropped.add(old);
      continue;
    }
    j++;
    const isShown = keep(now);
    if (isShown && (!wasShown || now.date !== old.date)) return null;
    if (wasShown && isShown) replaced.set(old, now);
    else if (wasShown) dropped.add(old);
  }
  if (j !== next.length) return null;
  if (replaced.size === 0 && dropped.size === 0) return shown;
  const out: Message[] = [];
  for (const m of shown) {
    if (dropped.has(m)) continue;
    out.push(replaced.get(m) ?? m);
  }
  return out;
}

/** Where a record stands in a view: found by its date (the view is sorted by it), then by identity among equal dates. */
function indexInView(shown: readonly Message[], m: Message): number {
  let lo = 0;
  let hi = shown.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (shown[mid].date > m.date) lo = mid + 1;
    else hi = mid;
  }
  for (let i = lo; i < shown.length && shown[i].date === m.date; i++) if (shown[i] === m) return i;
  return -1;
}

/** The patch when the records replaced are known by position: only those are looked at. */
function patchedAt(before: Remembered, next: readonly Message[], at: readonly number[]): readonly Message[] | null {
  const { source, shown, keep } = before;
  let out: Message[] | null = null;
  const replacedAt: number[] = [];
  const droppedAt: number[] = [];
  for (const p of at) {
    const old = source[p];
    const now = next[p];
    if (old === now) continue;
    const wasShown = keep(old);
    const isShown = keep(now);
    if (isShown && (!wasShown || now.date !== old.date)) return null;
    if (!wasShown) continue;
    const i = indexInView(shown, old);
    if (i < 0) return null;
    out ??= shown.slice();
    if (isShown) {
      out[i] = now;
      replacedAt.push(i);
    } else droppedAt.push(i);
  }
  if (!out) return shown;
  if (droppedAt.length === 0) {
    noteReplaced(
      shown,
      out,
      replacedAt.sort((a, b) => a - b),
    );
    return out;
  }
  const gone = new Set(droppedAt);
  return out.filter((_, i) => !gone.has(i));
}

export interface FolderViewCache {
  (messages: readonly Message[], spec: FolderViewSpec): readonly Message[];
  /** How the answers were reached since the cache was made: for tests and benchmarks. */
  readonly stats: { computed: number; patched: number; reused: number };
}

/**
 * A folder view function that remembers the last answer for each of up to `views` distinct
 * views (folder, query, account, label), the least recently asked forgotten first. The answer
 * is shared between callers: it must not be changed.
 */
export function folderViewCache(views = 32): FolderViewCache {
  const remembered = new Map<string, Remembered>();
  const stats = { computed: 0, patched: 0, reused: 0 };
  const view = (messages: readonly Message[], spec: FolderViewSpec): readonly Message[] => {
    const key = JSON.stringify([spec.folder, spec.query.trim().toLowerCase(), spec.accountId, spec.labelId ?? '']);
    const before = remembered.get(key);
    let shown: readonly Message[] | null = null;
    let keep = before?.keep;
    if (before && before.source === messages) {
      stats.reused++;
      shown = before.shown;
    } else if (before) {
      shown = patched(before, messages);
      if (shown) stats.patched++;
    }
    if (!shown || !keep) {
      keep = viewFilter(spec);
      shown = messages.filter(keep).sort(newestFirst);
      stats.computed++;
    }
    remembered.delete(key);
    remembered.set(key, { source: messages, shown, keep });
    if (remembered.size > views) remembered.delete(remembered.keys().next().value as string);
    return shown;
  };
  return Object.assign(view, { stats });
}
