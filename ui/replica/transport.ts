// What every mail source offers the store and its coordinator.
import type { Account, Mailbox, Message, PendingOp } from '../model/types';
import type { Tally } from './ops';

export type TransportKind = 'imap' | 'seed' | 'fake';
export type Failure = 'fetch' | 'push' | 'send' | 'token' | 'all';

export interface TransportStats {
  fetches: number;
  pushes: number;
  resets: number;
  lastPush?: Tally;
}

export interface SyncProgress {
  accountId: string;
  account: string;
  folder: string;
  folderId: string;
  done: number;
  total: number;
  messages: number;
  /** What done and total count: folders unless said (a POP3 mailbox counts its messages). */
  counts?: 'messages';
}

export interface AccountAlert {
  accountId: string;
  code: string;
  detail: string;
  when: 'fetch' | 'send';
  at: string;
}

export interface SendOutcome {
  ok: boolean;
  code?: string;
  detail?: string;
}

export interface TransportOrigin {
  kind: TransportKind;
  label: string;
  simulated: boolean;
}

export interface MailTransport {
  readonly kind: TransportKind;
  readonly origin: string;
  readonly simulated: boolean;
  fetch(): Promise<Mailbox>;
  peek?(options?: { only?: readonly string[] }): Promise<Mailbox | null>;
  saveLocal?(mailbox: Mailbox): Promise<void>;
  push(ops: readonly PendingOp[]): Promise<void>;
  /** Writes changes no server keeps (local puts) to this computer's store only. */
  applyLocal?(ops: readonly PendingOp[]): Promise<void>;
  reset(): Promise<Mailbox>;
  stats(): TransportStats;
  search?(query: string, options?: { accountId?: string }): Promise<string[] | null>;
  send?(message: Message, account: Account): Promise<SendOutcome>;
  older?(mailbox: Mailbox, accountId: string, folder: string): Promise<Mailbox | null>;
  /** A new account's inbox asked for now, while the account is saved; its first fetch takes the answer. */
  inboxAheadOf?(account: Account): void;
  observe?(listener: (progress: SyncProgress | null) => void): () => void;
  alerts?(): AccountAlert[];
  watchAlerts?(listener: (alerts: AccountAlert[]) => void): () => void;
  clearAlert?(accountId: string): void;
  /**
   * Polls and listens for new mail. `guard` is the window's one fetch guard: a source runs
   * each of its own fetches through it, so that the first fetch, the refresh action, the
   * poll and IDLE arrivals never overlap (it answers false when another fetch was running).
   * `current` is the window's mailbox as it stands: the poll does nothing while it holds no
   * account to fetch.
   */
  watch?(callback: (mailbox: Mailbox) => void, guard?: (fetch: () => Promise<void>) => Promise<boolean>, current?: () => Mailbox | null): () => void;
}
