// The pending operations that have not reached the servers yet: one row.
import type { PendingOp } from '../model/types';
import { parseJsonOr } from './rows';
import { FileLayout } from './schema';
import { SqlDatabase } from './sql';
import type { QueueStore } from './types';

export class SqliteQueueStore implements QueueStore {
  readonly kind = 'sqlite' as const;
  constructor(
    private readonly db: SqlDatabase = new SqlDatabase(),
    private readonly clock: () => Date = () => new Date(),
    private readonly layout: FileLayout = new FileLayout(),
  ) {
    // Its one row is no part of the mailbox: a mailbox store need not read again after it.
    db.asideFromMailbox();
  }

  private ensure(): Promise<void> {
    return this.layout.ensure(this.db);
  }

  async load(): Promise<PendingOp[]> {
    await this.ensure();
    const rows = await this.db.select<{ payload: string }>('SELECT payload FROM sync_queue WHERE id = 1');
    const ops = parseJsonOr<unknown>(rows[0]?.payload, []);
    return Array.isArray(ops) ? (ops as PendingOp[]) : [];
  }

  /** One statement either way, so a crash never leaves the queue half written. */
  async save(ops: readonly PendingOp[]): Promise<void> {
    await this.ensure();
    if (!ops.length) {
      await this.db.execute('DELETE FROM sync_queue WHERE id = 1');
      return;
    }
    await this.db.execute(
      'INSERT INTO sync_queue (id, payload, updated_at) VALUES (1, $1, $2) ' + 'ON CONFLICT(id) DO UPDATE SET payload = $1, updated_at = $2',
      [JSON.stringify(ops), this.clock().toISOString()],
    );
  }
}
