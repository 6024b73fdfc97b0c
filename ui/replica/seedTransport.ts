// A source that keeps everything on this computer: no server is ever contacted.
import { emptyMailbox } from '../model/mailbox';
import type { Mailbox, PendingOp } from '../model/types';
import { applyOps, tallyOps } from './ops';
import type { MailboxStore } from './stores';
import type { MailTransport, TransportStats } from './transport';

export const seedOrigin = 'buzón de ejemplo guardado en este equipo';

export class SeedTransport implements MailTransport {
  readonly kind = 'seed' as const;
  readonly origin = seedOrigin;
  readonly simulated = false;
  private counters: TransportStats = { fetches: 0, pushes: 0, resets: 0 };

  constructor(
    private readonly store: MailboxStore,
    private readonly seed: () => Mailbox = emptyMailbox,
  ) {}

  private async stored(): Promise<Mailbox> {
    const found = await this.store.load();
    if (found) return found;
    const fresh = this.seed();
    await this.store.save(fresh);
    return fresh;
  }

  async fetch() {
    this.counters.fetches++;
    return this.stored();
  }

  async peek(options: { only?: readonly string[] } = {}) {
    if (options.only && options.only.length > 0 && this.store.loadOnly) return this.store.loadOnly(options.only);
    return this.store.load();
  }

  async saveLocal(mailbox: Mailbox) {
    await this.store.save(mailbox);
  }

  async push(ops: readonly PendingOp[]) {
    if (ops.length === 0) return;
    this.counters.pushes++;
    const mailbox = await this.stored();
    this.counters.lastPush = tallyOps(mailbox, ops);
    await this.store.save(applyOps(mailbox, ops));
    const dropped = ops.flatMap((op) => (op.kind === 'drop' ? [op.id] : []));
    if (dropped.length && this.store.forgetMessages) await this.store.forgetMessages(dropped);
  }

  async applyLocal(ops: readonly PendingOp[]) {
    if (ops.length === 0) return;
    await this.store.save(applyOps(await this.stored(), ops));
  }

  async reset() {
    this.counters.resets++;
    await this.store.clear();
    const fresh = this.seed();
    await this.store.save(fresh);
    return fresh;
  }

  stats(): TransportStats {
    return { ...this.counters, ...(this.counters.lastPush ? { lastPush: { ...this.counters.lastPush } } : {}) };
  }

  async search(query: string, options?: { accountId?: string }) {
    return this.store.searchMessages ? this.store.searchMessages(query, options) : null;
  }
}
