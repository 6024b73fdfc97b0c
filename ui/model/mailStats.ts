// Messages per thread and each sender's share of the busiest sender's count, over the whole
// mailbox (the desk weighs envelopes by them). Kept along the mailbox's changes: a read mark
// or a star leaves them as they were, an arrival, a delete or a move counts only the records
// it took away or brought.
import { messageDiff } from './messageDiff';

type Counted = { readonly threadId: string; readonly from: { readonly email: string } };

export interface MailStats {
  readonly threadCounts: ReadonlyMap<string, number>;
  /** By lower-cased address: the sender's count over the largest sender's count. */
  readonly senderShares: ReadonlyMap<string, number>;
}

interface Kept {
  source: readonly Counted[];
  threads: Map<string, number>;
  senders: Map<string, number>;
  stats: MailStats;
}

function shares(senders: ReadonlyMap<string, number>): Map<string, number> {
  let top = 0; // a loop, not a spread: WebKit refuses a call of some 640,000 arguments
  for (const n of senders.values()) top = Math.max(top, n);
  const out = new Map<string, number>();
  for (const [who, n] of senders) out.set(who, top > 0 ? n / top : 0);
  return out;
}

function counted(messages: readonly Counted[]): Kept {
  const threads = new Map<string, number>();
  // counted by the address as written, lower-cased once per distinct address afterwards
  const written = new Map<string, number>();
  for (const m of messages) {
    threads.set(m.threadId, (threads.get(m.threadId) ?? 0) + 1);
    written.set(m.from.email, (written.get(m.from.email) ?? 0) + 1);
  }
  const senders = new Map<string, number>();
  for (const [email, n] of written) {
    const who = email.toLowerCase();
    senders.set(who, (senders.get(who) ?? 0) + n);
  }
  return { source: messages, threads, senders, stats: { threadCounts: threads, senderShares: shares(senders) } };
}

const add = (map: Map<string, number>, key: string, n: number) => {
  const count = (map.get(key) ?? 0) + n;
  if (count > 0) map.set(key, count);
  else map.delete(key);
};

const sameCounts = (a: Counted, b: Counted) => a.threadId === b.threadId && a.from.email.toLowerCase() === b.from.email.toLowerCase();

function patched(before: Kept, next: readonly Counted[]): Kept | null {
  const diff = messageDiff(before.source, next, Math.max(64, next.length >> 3));
  if (!diff) return null;
  const { removed, added, paired } = diff;
  if (paired && removed.every((m, i) => sameCounts(m, added[i]))) return { ...before, source: next };
  // the maps handed out stay as they were: a change makes new ones
  const threads = new Map(before.threads);
  const senders = new Map(before.senders);
  for (const m of removed) {
    add(threads, m.threadId, -1);
    add(senders, m.from.email.toLowerCase(), -1);
  }
  for (const m of added) {
    add(threads, m.threadId, 1);
    add(senders, m.from.email.toLowerCase(), 1);
  }
  return { source: next, threads, senders, stats: { threadCounts: threads, senderShares: shares(senders) } };
}

/** The statistics counted from nothing. */
export function countMailStats(messages: readonly Counted[]): MailStats {
  return counted(messages).stats;
}

export interface MailStatsCache {
  (messages: readonly Counted[]): MailStats;
  readonly stats: { counted: number; patched: number };
}

/** A statistics function that keeps its last answer and patches it for the next messages array; the same object while no count changed. */
export function mailStatsCache(): MailStatsCache {
  let kept: Kept | null = null;
  const stats = { counted: 0, patched: 0 };
  const of = (messages: readonly Counted[]): MailStats => {
    if (kept?.source === messages) return kept.stats;
    const next = kept && patched(kept, messages);
    if (next) stats.patched++;
    else stats.counted++;
    kept = next ?? counted(messages);
    return kept.stats;
  };
  return Object.assign(of, { stats });
}
