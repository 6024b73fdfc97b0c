// A store environment for tests: in-memory stores, recorded events, controllable pushes.
import { afterEach, beforeEach, vi } from 'vitest';
import { account, mailboxWith, message } from '../model/testkit';
import type { Mailbox, Message, PendingOp } from '../model/types';
import { SeedTransport } from '../replica/seedTransport';
import { MemoryMailboxStore, MemoryQueueStore } from '../replica/stores';
import type { MailTransport } from '../replica/transport';
import { createMailStore } from './mailStore';
import { quietStoreEnv } from './quietEnv';
import type { StoreEnv } from './state';
import { toastLog } from './toasts';

export class RecordingSeed extends SeedTransport {
  pushed: PendingOp[][] = [];
  gate: Promise<void> | null = null;
  failWith: string | null = null;
  constructor(readonly memory: MemoryMailboxStore) {
    super(memory);
  }
  override async push(ops: readonly PendingOp[]) {
    this.pushed.push([...ops]);
    if (this.gate) await this.gate;
    if (this.failWith) throw this.failWith;
    return super.push(ops);
  }
}

export function testEnv(stored: Mailbox, over: Partial<StoreEnv> & { transport?: MailTransport } = {}) {
  const store = new MemoryMailboxStore(stored);
  const transport = over.transport ?? new RecordingSeed(store);
  const queue = new MemoryQueueStore();
  const emitted: { event: string; payload: unknown }[] = [];
  const listeners = new Map<string, ((payload: unknown, source: string) => void)[]>();
  const published: Record<string, unknown> = {};
  const reminded: string[] = [];
  const env: StoreEnv = {
    ...quietStoreEnv(transport, queue),
    emitToMain: async (event, payload) => {
      emitted.push({ event, payload });
    },
    listen: (event, handler) => {
      listeners.set(event, [...(listeners.get(event) ?? []), handler]);
      return () => undefined;
    },
    remind: (reminder) => {
      reminded.push(reminder.key);
    },
    publish: (name, value) => {
      published[name] = value;
    },
    ...over,
  };
  const mail = createMailStore(env);
  const fire = (event: string, payload: unknown, source = 'letter-x') => (listeners.get(event) ?? []).forEach((handler) => handler(payload, source));
  return { mail, env, store, transport: transport as RecordingSeed, queue, emitted, listeners, fire, published, reminded };
}

/** Lets pending promise callbacks run under fake timers. */
export async function flush(times = 5) {
  for (let i = 0; i < times; i++) await Promise.resolve();
}

/** Fake timers from a fixed moment, and an empty toast log, for every test of the file. */
export function fakeClockPerTest(now: Date) {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(now);
    toastLog.length = 0;
  });
  afterEach(() => {
    vi.clearAllTimers();
    vi.useRealTimers();
  });
}

/** Messages a, b and c under one account, or the given ones. */
export const baseMailbox = (messages: Message[] = [message('a'), message('b'), message('c')], over: Partial<Mailbox> = {}) =>
  mailboxWith(messages, { accounts: [account('acc-1')], ...over });

/** A main window's store that has loaded, with nothing pushed yet. */
export async function started(stored: Mailbox = baseMailbox(), over: Partial<StoreEnv> = {}, prepare?: (t: ReturnType<typeof testEnv>) => void) {
  const t = testEnv(stored, over);
  prepare?.(t);
  await t.mail.getState().init();
  await vi.advanceTimersByTimeAsync(0);
  t.transport.pushed = [];
  return t;
}

export const lastToast = () => toastLog.at(-1);
export const messageIds = (mailbox: Mailbox | null) => mailbox!.messages.map((m) => m.id);
