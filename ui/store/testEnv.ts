// A store environment for tests: in-memory stores, recorded events, controllable pushes.
import type { Mailbox, PendingOp } from '../model/types';
import { SeedTransport } from '../sync/seedTransport';
import { MemoryMailboxStore, MemoryQueueStore } from '../sync/stores';
import type { MailTransport } from '../sync/transport';
import { createAnnouncedList } from '../notices/announced';
import { createMailStore } from './mailStore';
import type { StoreEnv } from './state';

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
  const env: StoreEnv = {
    search: '',
    desktop: () => false,
    transport,
    queue,
    emitToMain: async (event, payload) => {
      emitted.push({ event, payload });
    },
    listen: (event, handler) => {
      listeners.set(event, [...(listeners.get(event) ?? []), handler]);
      return () => undefined;
    },
    onOnline: () => () => undefined,
    reducedMotion: () => false,
    announced: createAnnouncedList(null),
    publish: (name, value) => {
      published[name] = value;
    },
    ...over,
  };
  const mail = createMailStore(env);
  const fire = (event: string, payload: unknown, source = 'letter-x') =>
    (listeners.get(event) ?? []).forEach((handler) => handler(payload, source));
  return { mail, env, store, transport: transport as RecordingSeed, queue, emitted, listeners, fire, published };
}

/** Lets pending promise callbacks run under fake timers. */
export async function flush(times = 5) {
  for (let i = 0; i < times; i++) await Promise.resolve();
}
