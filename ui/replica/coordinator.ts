// Remembers what the source acknowledged, pushes the difference and queues it on failure.
import { normalizeMailbox } from '../model/mailbox';
import { idsGrown, idsOf } from '../model/messageIds';
import { readableMailbox, type Unreadable } from '../model/readable';
import type { Mailbox, Message, PendingOp } from '../model/types';
import { applyOps, diffMailboxes, isLocalPut } from './ops';
import type { QueueStore } from './stores';
import type { MailTransport } from './transport';

export class SyncCoordinator {
  private acknowledged: Mailbox | null = null;
  /** Ids this window deleted: a fetch that started before the deletion reached the source must not revive them. */
  readonly dropped = new Set<string>();
  /** Operations of the latest successful pushes, numbered, so a fetch that overlapped them can replay them. */
  private pushLog: { seq: number; ops: PendingOp[] }[] = [];
  private seq = 0;
  /** The newest mailbox whose push waits behind a running one (see `writeAhead`). */
  private waiting: Mailbox | null = null;

  /** The number of the latest successful push. */
  get pushSeq(): number {
    return this.seq;
  }

  /** Operations pushed successfully after push number `seq`, in order. */
  pushedSince(seq: number): PendingOp[] {
    return this.pushLog.filter((entry) => entry.seq > seq).flatMap((entry) => entry.ops);
  }

  constructor(
    readonly transport: MailTransport,
    private readonly queue: QueueStore,
  ) {}

  get kind() {
    return this.transport.kind;
  }

  /** The mailbox the source last acknowledged (null before the first load). */
  get acknowledgedMailbox(): Mailbox | null {
    return this.acknowledged;
  }

  /** Records of the last mailbox read from the source that the page could not read, by list: left out. */
  unreadable: Unreadable = {};

  private async withQueue(source: Mailbox, queue: Promise<PendingOp[]> = this.readQueue()): Promise<Mailbox> {
    const readable = readableMailbox(source);
    this.unreadable = readable.skipped;
    this.acknowledged = normalizeMailbox(readable.mailbox);
    const queued = await queue;
    return queued.length ? normalizeMailbox(applyOps(this.acknowledged, queued)) : this.acknowledged;
  }

  private readQueue(): Promise<PendingOp[]> {
    return this.queue.load().catch(() => [] as PendingOp[]);
  }

  async load(): Promise<Mailbox> {
    return this.withQueue(await this.transport.fetch());
  }

  async loadLocal(ids?: readonly string[]): Promise<Mailbox> {
    // Read beside the mailbox, not after it: both are on a start's path to the first screen.
    // Its operations are whole records and removals, so one already in the mailbox applies again harmlessly.
    const queue = this.readQueue();
    const peeked = this.transport.peek ? await this.transport.peek(ids && ids.length ? { only: ids } : undefined) : null;
    return this.withQueue(peeked ?? (await this.transport.fetch()), queue);
  }

  async persistLocal(mailbox: Mailbox): Promise<void> {
    if (this.transport.saveLocal) await this.transport.saveLocal(mailbox);
  }

  pending(mailbox: Mailbox): PendingOp[] {
    return this.acknowledged ? diffMailboxes(this.acknowledged, mailbox) : [];
  }

  /**
   * Pushes the pending operations. Local ones (a draft's later paragraphs, a scan verdict,
   * a send back-off) are written to this computer's store and never reach a server.
   */
  async persist(mailbox: Mailbox): Promise<void> {
    if (this.waiting === mailbox) this.waiting = null;
    const before = this.acknowledged;
    if (!before) return;
    const ops = diffMailboxes(before, mailbox);
    if (ops.length === 0) return;
    const local = ops.filter(isLocalPut);
    const remote = ops.filter((op) => !isLocalPut(op));
    for (const op of remote) if (op.kind === 'drop') this.dropped.add(op.id);
    // Written ahead, before anything that may wait (the local write and the push both queue
    // behind a running fetch and its saves): a process that ends meanwhile must find the
    // change again at its next start.
    if (remote.length) await this.queue.save(this.remoteAhead(remote, before)).catch(() => undefined);
    let localSaved = local.length === 0;
    if (local.length) {
      try {
        await this.saveLocalOps(before, local);
        localSaved = true;
      } catch (error) {
        if (remote.length === 0) throw error;
      }
    }
    if (remote.length) {
      try {
        await this.transport.push(remote);
      } catch (error) {
        // What was written here stays written: only the sent part is pending again.
        if (localSaved && this.acknowledged) this.acknowledged = applyOps(this.acknowledged, local);
        await this.queue.save(this.remoteAhead(remote, this.acknowledged ?? before)).catch(() => undefined);
        throw error;
      }
    }
    // Messages adopted from a fetch while this push ran stay acknowledged.
    const now = this.acknowledged;
    let adopted: Mailbox['messages'] = [];
    if (now && now !== before) {
      const known = new Set([...before.messages, ...mailbox.messages].map((m) => m.id));
      adopted = now.messages.filter((m) => !known.has(m.id));
    }
    const accepted = localSaved ? mailbox : applyOps(before, remote);
    this.acknowledged = adopted.length ? { ...accepted, messages: [...adopted, ...accepted.messages] } : accepted;
    // Logged for a fetch that overlapped this push: what it read may predate these writes.
    const written = localSaved ? [...remote, ...local] : remote;
    if (written.length) this.pushLog = [...this.pushLog.slice(-49), { seq: ++this.seq, ops: written }];
    if (remote.length) await this.queue.save(this.remoteAhead([], this.acknowledged));
  }

  /**
   * Writes the server changes of `mailbox` to the queue now, while its push waits behind a
   * running one: without this they would reach the file only when that push ends.
   */
  async writeAhead(mailbox: Mailbox): Promise<void> {
    if (!this.acknowledged) return;
    this.waiting = mailbox;
    const remote = this.remoteAhead([], this.acknowledged);
    if (remote.length) await this.queue.save(remote).catch(() => undefined);
  }

  /** `remote`, or the server changes of the mailbox waiting behind it when there is one (they hold `remote` too). */
  private remoteAhead(remote: PendingOp[], base: Mailbox): PendingOp[] {
    return this.waiting ? diffMailboxes(base, this.waiting).filter((op) => !isLocalPut(op)) : remote;
  }

  private async saveLocalOps(acknowledged: Mailbox, ops: readonly PendingOp[]): Promise<void> {
    if (this.transport.applyLocal) await this.transport.applyLocal(ops);
    else await this.persistLocal(applyOps(acknowledged, ops));
  }

  adopt(mailbox: Mailbox): void {
    if (!this.acknowledged) return;
    const before = this.acknowledged.messages;
    const known = idsOf(before);
    const fresh = mailbox.messages.filter((m) => !known.has(m.id));
    if (!fresh.length) return;
    const messages = [...fresh, ...before];
    idsGrown(before, messages, fresh);
    this.acknowledged = { ...this.acknowledged, messages };
  }

  /** Takes these versions of known messages as acknowledged: the server made the change, nothing is to be pushed. */
  settle(messages: readonly Message[]): void {
    if (!this.acknowledged || messages.length === 0) return;
    const byId = new Map(messages.map((m) => [m.id, m]));
    this.acknowledged = { ...this.acknowledged, messages: this.acknowledged.messages.map((m) => byId.get(m.id) ?? m) };
  }

  /** Ids written by the pushes after push number `seq`. */
  touchedSince(seq: number): Set<string> {
    return new Set(this.pushedSince(seq).map((op) => (op.kind === 'put' ? op.message.id : op.kind === 'drop' ? op.id : '')));
  }

  async reset(): Promise<Mailbox> {
    const fresh = normalizeMailbox(await this.transport.reset());
    this.acknowledged = fresh;
    this.waiting = null;
    await this.queue.save([]);
    return fresh;
  }

  async restore(mailbox: Mailbox): Promise<Mailbox> {
    const normal = normalizeMailbox(mailbox);
    await this.persistLocal(normal);
    this.acknowledged = normal;
    this.waiting = null;
    await this.queue.save([]);
    return normal;
  }
}
