// Letters a server listed but left out of its answer. A folder's cursor says "everything up
// to here is held"; a gap keeps it below the lowest such UID, so the next sync asks for the
// letter again instead of stepping over it for good.
import type { FolderSync } from './serverRecords';
import type { Account, Mailbox, SyncGap } from './types';

const sameUids = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((uid, i) => uid === b[i]);

/** The UIDs ascending, each once, in place; untouched when they already are (a server's usual order). */
function ascendingOnce(uids: number[]): number[] {
  let ordered = true;
  for (let i = 1; i < uids.length && ordered; i++) ordered = uids[i - 1] < uids[i];
  if (ordered) return uids;
  // Usually two ascending runs (the gap held, the new one): the library's sort merges runs in linear time.
  uids.sort((x, y) => x - y);
  let kept = 0;
  for (const uid of uids) if (kept === 0 || uids[kept - 1] !== uid) uids[kept++] = uid;
  uids.length = kept;
  return uids;
}

function gapAfter(old: SyncGap | undefined, folder: FolderSync): SyncGap | undefined {
  const delivered = new Set(folder.messages.map((m) => m.uid));
  const kept = old && old.uidValidity === folder.uidValidity ? old : undefined;
  const wanted: number[] = [];
  // Still missing, unless the server renumbered the folder or no longer lists the UID.
  if (kept?.uids.length) {
    const listed = new Set(folder.uids);
    for (const uid of kept.uids) if (listed.has(uid) && !delivered.has(uid)) wanted.push(uid);
  }
  for (const uid of folder.missingUids ?? []) if (uid > 0 && !delivered.has(uid)) wanted.push(uid);
  if (wanted.length === 0) return undefined;
  const uids = ascendingOnce(wanted);
  if (kept && sameUids(kept.uids, uids)) return kept;
  return { folder: folder.name, uidValidity: folder.uidValidity, uids };
}

/** The account's gaps once these folders have answered; the same list when nothing changed. */
export function gapsAfterSync(gaps: readonly SyncGap[] | undefined, folders: readonly FolderSync[]): readonly SyncGap[] | undefined {
  const answered = new Map(folders.map((f) => [f.name, f]));
  const next: SyncGap[] = [];
  let changed = false;
  for (const gap of gaps ?? []) {
    const folder = answered.get(gap.folder);
    const after = folder ? gapAfter(gap, folder) : gap;
    if (after !== gap) changed = true;
    if (after) next.push(after);
  }
  const known = new Set((gaps ?? []).map((g) => g.folder));
  for (const folder of folders) {
    if (known.has(folder.name)) continue;
    const fresh = gapAfter(undefined, folder);
    if (fresh) {
      next.push(fresh);
      changed = true;
    }
  }
  if (!changed) return gaps;
  return next.length ? next : undefined;
}

/** The mailbox with the account's gaps brought up to date; the same mailbox when nothing changed. */
export function withSyncGaps(mailbox: Mailbox, accountId: string, folders: readonly FolderSync[]): Mailbox {
  const at = mailbox.accounts.findIndex((a) => a.id === accountId);
  if (at < 0) return mailbox;
  const account = mailbox.accounts[at];
  const gaps = gapsAfterSync(account.syncGaps, folders);
  if (gaps === account.syncGaps) return mailbox;
  const next: Account = { ...account };
  if (gaps) next.syncGaps = [...gaps];
  else delete next.syncGaps;
  const accounts = mailbox.accounts.slice();
  accounts[at] = next;
  return { ...mailbox, accounts };
}

/** The highest cursor a folder may have: just below its lowest missing UID, or none. */
export function gapCeiling(account: Account | undefined, folder: string, uidValidity: number): number | undefined {
  const gap = account?.syncGaps?.find((g) => g.folder === folder && g.uidValidity === uidValidity);
  // a loop, not a spread: WebKit refuses a call of some 640,000 arguments
  return gap && gap.uids.length ? Math.max(0, gap.uids.reduce((low, uid) => Math.min(low, uid)) - 1) : undefined;
}

/**
 * The accounts a page change brings, each with the gaps the transport holds for it: only a
 * sync knows what is missing, so the page's copy (possibly older) never replaces them.
 */
export function keepSyncGaps(accounts: readonly Account[], stored: readonly Account[]): Account[] {
  const held = new Map(stored.map((a) => [a.id, a.syncGaps]));
  let changed = false;
  const out = accounts.map((account) => {
    const gaps = held.get(account.id);
    if (account.syncGaps === gaps) return account;
    changed = true;
    const next: Account = { ...account };
    if (gaps) next.syncGaps = gaps;
    else delete next.syncGaps;
    return next;
  });
  return changed ? out : (accounts as Account[]);
}
