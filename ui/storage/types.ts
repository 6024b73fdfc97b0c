import type { Mailbox, PendingOp } from '../model/types';

export interface SaveOptions {
  /** Remove rows of messages this store knows that the mailbox no longer holds (default true). */
  prune?: boolean;
}

/** The local database of the mailbox, or its web-storage form outside the shell. */
export interface MailboxStore {
  readonly kind: 'sqlite' | 'local';
  load(): Promise<Mailbox | null>;
  /** The meta record, accounts, events and only the named messages with their threads. */
  loadOnly(ids: readonly string[]): Promise<Mailbox | null>;
  save(mailbox: Mailbox, options?: SaveOptions): Promise<void>;
  forgetMessages(ids: readonly string[]): Promise<void>;
  clear(): Promise<void>;
  /** Full-text search; absent where there is no index. */
  searchMessages?(query: string, options?: { accountId?: string }): Promise<string[]>;
}

export interface QueueStore {
  readonly kind: 'sqlite' | 'local';
  load(): Promise<PendingOp[]>;
  save(ops: readonly PendingOp[]): Promise<void>;
}
