// The shapes of the local stores the transports work over, and an in-memory pair for
// tests and for sources that must stay off the database.
import type { Mailbox, PendingOp } from '../model/types';

export interface MailboxStore {
  readonly kind: string;
  load(): Promise<Mailbox | null>;
  loadOnly?(ids: readonly string[]): Promise<Mailbox | null>;
  save(mailbox: Mailbox, options?: { prune?: boolean }): Promise<void>;
  forgetMessages?(ids: readonly string[]): Promise<void>;
  clear(): Promise<void>;
  searchMessages?(query: string, options?: { accountId?: string }): Promise<string[]>;
}

export interface QueueStore {
  load(): Promise<PendingOp[]>;
  save(ops: readonly PendingOp[]): Promise<void>;
}

const copy = <T>(value: T): T => structuredClone(value);

export class MemoryMailboxStore implements MailboxStore {
  readonly kind = 'memory';
  saves = 0;
  constructor(public stored: Mailbox | null = null) {}
  async load() {
    return this.stored ? copy(this.stored) : null;
  }
  async loadOnly(ids: readonly string[]) {
    if (!this.stored) return null;
    const wanted = new Set(ids);
    const threads = new Set(this.stored.messages.filter((m) => wanted.has(m.id)).map((m) => `${m.accountId}\0${m.threadId}`));
    const messages = this.stored.messages.filter((m) => wanted.has(m.id) || threads.has(`${m.accountId}\0${m.threadId}`));
    return copy({ ...this.stored, messages });
  }
  async save(mailbox: Mailbox) {
    this.saves++;
    this.stored = copy(mailbox);
  }
  async forgetMessages(ids: readonly string[]) {
    if (!this.stored) return;
    const gone = new Set(ids);
    this.stored = { ...this.stored, messages: this.stored.messages.filter((m) => !gone.has(m.id)) };
  }
  async clear() {
    this.stored = null;
  }
}

export class MemoryQueueStore implements QueueStore {
  constructor(public ops: PendingOp[] = []) {}
  async load() {
    return copy(this.ops);
  }
  async save(ops: readonly PendingOp[]) {
    this.ops = copy([...ops]);
  }
}
