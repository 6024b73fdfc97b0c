// Which mail source a window uses, from the page address.
import { emptyMailbox } from '../model/mailbox';
import { FakeTransport, type FakeFailure } from '../demo/fakeTransport';
import { ImapTransport } from './imapTransport';
import { SeedTransport } from '../replica/seedTransport';
import { openMailboxStore, openQueueStore } from '../storage/open';
import { MemoryQueueStore, type MailboxStore, type QueueStore } from '../replica/stores';
import type { Failure, MailTransport, TransportKind } from '../replica/transport';

export interface TransportChoice {
  kind: TransportKind;
  latency?: number;
  failure?: Failure;
}

const kinds: readonly string[] = ['fake', 'seed', 'imap'];
const failures: readonly string[] = ['fetch', 'push', 'send', 'token', 'all'];

export function transportChoice(search: string | null, desktop: boolean): TransportChoice {
  const choice: TransportChoice = { kind: desktop ? 'imap' : 'seed' };
  if (search === null) return choice;
  const params = new URLSearchParams(search);
  const kind = params.get('transport');
  if (kind && kinds.includes(kind)) choice.kind = kind as TransportKind;
  const latency = Number(params.get('latency') ?? '');
  if (params.get('latency') && Number.isFinite(latency) && latency > 0) choice.latency = latency;
  const failure = params.get('fail');
  if (failure && failures.includes(failure)) choice.failure = failure as Failure;
  return choice;
}

export interface StoreFactory {
  mailbox(): MailboxStore;
  queue(): QueueStore;
}

// The local stores the real sources work over: the database inside the desktop shell,
// web storage elsewhere. Tests may set their own.
let factory: StoreFactory = { mailbox: openMailboxStore, queue: openQueueStore };

export function setStoreFactory(next: StoreFactory): void {
  factory = next;
}

export function storeFactory(): StoreFactory {
  return factory;
}

/**
 * "fake" is the demonstration server, kept in memory and session storage only (never the
 * database). "imap" reaches the real servers through the shell; "seed" stays on this computer.
 */
export function createTransport(choice: TransportChoice): MailTransport {
  if (choice.kind === 'fake') {
    return new FakeTransport({ latency: choice.latency, failure: (choice.failure ?? 'none') as FakeFailure });
  }
  if (choice.kind === 'imap') return new ImapTransport({ store: factory.mailbox(), seed: emptyMailbox });
  return new SeedTransport(factory.mailbox(), emptyMailbox);
}

/** The queue of a source: the demonstration server's stays in memory, off the database. */
export function queueFor(choice: TransportChoice): QueueStore {
  return choice.kind === 'fake' ? new MemoryQueueStore() : factory.queue();
}
