// The spine's folder counts and the account tabs' unread counts, brought up to date from the
// last messages array counted: a read mark or a flag changes a record or two, a page of older
// mail adds a hundred, and counting every message again for each of them costs more than the
// change.
import { messageDiff } from './messageDiff';
import type { Mailbox, Message } from './types';

export interface FolderCounts {
  inbox: number;
  unread: number;
  starred: number;
  snoozed: number;
  archive: number;
  trash: number;
  spam: number;
  sent: number;
  drafts: number;
  outbox: number;
}

const noCounts = (): FolderCounts => ({ inbox: 0, unread: 0, starred: 0, snoozed: 0, archive: 0, trash: 0, spam: 0, sent: 0, drafts: 0, outbox: 0 });

/** The records `before` has and `after` has not, and the reverse, when few; a record in both may be in both lists. */
const changedRecords = (before: readonly Message[], after: readonly Message[]) => messageDiff(before, after, Math.max(64, after.length >> 3));

function tally(counts: FolderCounts, m: Message, accountId: string, by: 1 | -1): void {
  if (accountId && m.accountId && m.accountId !== accountId) return;
  if (m.folder in counts && m.folder !== 'box') counts[m.folder as keyof FolderCounts] += by;
  if (m.folder === 'inbox' && m.unread) counts.unread += by;
  if (m.starred) counts.starred += by;
}

/** The counts from nothing: every message of the account (every account for the empty id). */
export function countFolders(messages: readonly Message[], accountId: string): FolderCounts {
  const counts = noCounts();
  for (const m of messages) tally(counts, m, accountId, 1);
  return counts;
}

let lastFolders: { messages: readonly Message[]; accountId: string; counts: FolderCounts } | null = null;

/** Messages per folder, unread in the inbox and starred, for an account or all; patched from the last answer when it can be. */
export function folderCounts(mailbox: Mailbox | null | undefined, accountId: string): FolderCounts {
  if (!mailbox) return noCounts();
  const { messages } = mailbox;
  const before = lastFolders?.accountId === accountId ? lastFolders : null;
  const diff = before ? changedRecords(before.messages, messages) : null;
  let counts: FolderCounts;
  if (before && diff) {
    counts = { ...before.counts };
    for (const m of diff.removed) tally(counts, m, accountId, -1);
    for (const m of diff.added) tally(counts, m, accountId, 1);
  } else counts = countFolders(messages, accountId);
  lastFolders = { messages, accountId, counts };
  // a copy: the one kept must not change under the caller
  return { ...counts };
}

function countUnread(accounts: readonly { id: string }[], messages: readonly Message[]): Record<string, number> {
  const out: Record<string, number> = Object.fromEntries(accounts.map((a) => [a.id, 0]));
  for (const m of messages) if (m.folder === 'inbox' && m.unread && m.accountId in out) out[m.accountId]++;
  return out;
}

let lastUnread: { accounts: readonly { id: string }[]; messages: readonly Message[]; out: Record<string, number> } | null = null;

/** Unread inbox messages per account; patched from the last answer for the same accounts when it can be. */
export function inboxUnreadByAccount(accounts: readonly { id: string }[], messages: readonly Message[]): Record<string, number> {
  const before = lastUnread?.accounts === accounts ? lastUnread : null;
  const diff = before ? changedRecords(before.messages, messages) : null;
  let out: Record<string, number>;
  if (before && diff) {
    out = { ...before.out };
    const count = (m: Message, by: 1 | -1) => {
      if (m.folder === 'inbox' && m.unread && m.accountId in out) out[m.accountId] += by;
    };
    for (const m of diff.removed) count(m, -1);
    for (const m of diff.added) count(m, 1);
  } else out = countUnread(accounts, messages);
  lastUnread = { accounts, messages, out };
  return { ...out };
}
