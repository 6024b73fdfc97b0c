// Outside the desktop shell the mailbox and the queue live in web storage,
// with a copy in memory for when storage is missing or refuses.
import type { Mailbox, PendingOp } from '../model/types';
import { parseJsonOr } from './rows';
import type { MailboxStore, QueueStore } from './types';
import { webStorage } from '../shared/webStorage';

export const mailboxStorageKey = 'pelmora.mailbox.v1';
export const queueStorageKey = 'pelmora.queue.v1';

/** The stored text; the memory copy when storage is missing or throws. */
function readText(key: string, memory: string | null): string | null {
  const store = webStorage();
  if (!store) return memory;
  try {
    return store.getItem(key);
  } catch {
    return memory;
  }
}

function writeText(key: string, text: string | null): void {
  try {
    const store = webStorage();
    if (!store) return;
    if (text === null) store.removeItem(key);
    else store.setItem(key, text);
  } catch {
    // Full or refused: the write is dropped.
  }
}

export class LocalMailboxStore implements MailboxStore {
  readonly kind = 'local' as const;
  private memory: string | null = null;

  async load(): Promise<Mailbox | null> {
    const text = readText(mailboxStorageKey, this.memory);
    if (!text) return null;
    const mailbox = parseJsonOr<Mailbox | null>(text, null);
    return mailbox && typeof mailbox === 'object' ? mailbox : null;
  }

  async loadOnly(ids: readonly string[]): Promise<Mailbox | null> {
    const mailbox = await this.load();
    if (!mailbox) return null;
    const wanted = new Set(ids);
    const threads = new Set(mailbox.messages.filter((m) => wanted.has(m.id)).map((m) => `${m.accountId}\u0000${m.threadId}`));
    return { ...mailbox, messages: mailbox.messages.filter((m) => threads.has(`${m.accountId}\u0000${m.threadId}`)) };
  }

  async save(mailbox: Mailbox): Promise<void> {
    const text = JSON.stringify(mailbox);
    this.memory = text;
    writeText(mailboxStorageKey, text);
  }

  async forgetMessages(ids: readonly string[]): Promise<void> {
    const mailbox = await this.load();
    if (!mailbox) return;
    const gone = new Set(ids);
    await this.save({ ...mailbox, messages: mailbox.messages.filter((m) => !gone.has(m.id)) });
  }

  async clear(): Promise<void> {
    this.memory = null;
    writeText(mailboxStorageKey, null);
  }
}

export class LocalQueueStore implements QueueStore {
  readonly kind = 'local' as const;
  private memory: string | null = null;

  async load(): Promise<PendingOp[]> {
    const ops = parseJsonOr<unknown>(readText(queueStorageKey, this.memory), []);
    return Array.isArray(ops) ? (ops as PendingOp[]) : [];
  }

  async save(ops: readonly PendingOp[]): Promise<void> {
    const text = ops.length ? JSON.stringify(ops) : null;
    this.memory = text;
    writeText(queueStorageKey, text);
  }
}
