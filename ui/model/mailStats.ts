// Messages per thread and each sender's share of the busiest sender's count, over the whole
// mailbox (the desk weighs envelopes by them). Kept along the mailbox's changes: a read mark
// or a star leaves them as they were, an arrival, a delete or a move counts only the records
// it took away or brought.
import { messageDiff } from './messageDiff';

type Counted = { readonly threadId: string; readonly from: { readonly email: string } };

export interface MailStats {
  /** Messages of the thread; undefined for a thread the mailbox does not hold. */
  threadCount(threadId: string): number | undefined;
  /** By lower-cased address: the sender's count over the largest sender's count; undefined for no such sender. */
  senderShare(address: string): number | undefined;
}

// The counts live in one set of maps, patched in place at each change; a statistics object
// handed out before a change must still read as it was, so each change notes the values it
// overwrote in the older object's version. An older object reads through the notes of the
// versions after it; the newest reads the maps. Notes are held only by the objects older than
// them, so they go when those do.
interface Version {
  threads: Map<string, number | undefined>;
  senders: Map<string, number | undefined>;
  /** The busiest sender's count at this version, once a later one exists. */
  top: number;
  next: Version | null;
}

const version = (): Version => ({ threads: new Map(), senders: new Map(), top: 0, next: null });

class Counts {
  readonly threads = new Map<string, number>();
  readonly senders = new Map<string, number>();
  /** How many senders hold each count: the busiest count is known again when its sender loses one. */
  private readonly holding = new Map<number, number>();
  top = 0;
  open = version();

  constructor(messages: readonly Counted[]) {
    // counted by the address as written, lower-cased once per distinct address afterwards
    const written = new Map<string, number>();
    for (const m of messages) {
      this.threads.set(m.threadId, (this.threads.get(m.threadId) ?? 0) + 1);
      written.set(m.from.email, (written.get(m.from.email) ?? 0) + 1);
    }
    for (const [email, n] of written) {
      const who = email.toLowerCase();
      this.senders.set(who, (this.senders.get(who) ?? 0) + n);
    }
    for (const n of this.senders.values()) {
      this.holding.set(n, (this.holding.get(n) ?? 0) + 1);
      if (n > this.top) this.top = n;
    }
  }

  thread(threadId: string, by: number) {
    const was = this.threads.get(threadId);
    if (!this.open.threads.has(threadId)) this.open.threads.set(threadId, was);
    const now = (was ?? 0) + by;
    if (now > 0) this.threads.set(threadId, now);
    else this.threads.delete(threadId);
  }

  sender(who: string, by: number) {
    const was = this.senders.get(who);
    if (!this.open.senders.has(who)) this.open.senders.set(who, was);
    const before = was ?? 0;
    const now = before + by;
    if (before > 0) this.hold(before, -1);
    if (now > 0) {
      this.senders.set(who, now);
      this.hold(now, 1);
    } else this.senders.delete(who);
    if (now > this.top) this.top = now;
    while (this.top > 0 && !this.holding.has(this.top)) this.top--;
  }

  /** Closes the open version: what was changed since is noted in it, and later changes go into a new one. */
  close(at: number) {
    const closed = this.open;
    closed.top = at;
    closed.next = version();
    this.open = closed.next;
  }

  private hold(n: number, by: number) {
    const count = (this.holding.get(n) ?? 0) + by;
    if (count > 0) this.holding.set(n, count);
    else this.holding.delete(n);
  }
}

class Stats implements MailStats {
  constructor(
    private readonly counts: Counts,
    private readonly at: Version,
  ) {}

  threadCount(threadId: string): number | undefined {
    for (let v = this.at; v.next; v = v.next) if (v.threads.has(threadId)) return v.threads.get(threadId);
    return this.counts.threads.get(threadId);
  }

  senderShare(address: string): number | undefined {
    let n: number | undefined;
    let found = false;
    for (let v = this.at; v.next && !found; v = v.next)
      if (v.senders.has(address)) {
        n = v.senders.get(address);
        found = true;
      }
    if (!found) n = this.counts.senders.get(address);
    const top = this.at.next ? this.at.top : this.counts.top;
    return n === undefined ? undefined : n / top;
  }
}

interface Kept {
  source: readonly Counted[];
  counts: Counts;
  stats: MailStats;
}

function counted(messages: readonly Counted[]): Kept {
  const counts = new Counts(messages);
  return { source: messages, counts, stats: new Stats(counts, counts.open) };
}

const sameCounts = (a: Counted, b: Counted) => a.threadId === b.threadId && a.from.email.toLowerCase() === b.from.email.toLowerCase();

function patched(before: Kept, next: readonly Counted[]): Kept | null {
  const diff = messageDiff(before.source, next, Math.max(64, next.length >> 3));
  if (!diff) return null;
  const { removed, added, paired } = diff;
  if (paired && removed.every((m, i) => sameCounts(m, added[i]))) return { ...before, source: next };
  const { counts } = before;
  const top = counts.top;
  for (const m of removed) {
    counts.thread(m.threadId, -1);
    counts.sender(m.from.email.toLowerCase(), -1);
  }
  for (const m of added) {
    counts.thread(m.threadId, 1);
    counts.sender(m.from.email.toLowerCase(), 1);
  }
  counts.close(top);
  return { source: next, counts, stats: new Stats(counts, counts.open) };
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
