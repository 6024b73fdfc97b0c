// Each transport opens its own stores: the database inside the desktop shell,
// web storage elsewhere.
import { isDesktop } from '../bridge/bridge';
import { LocalMailboxStore, LocalQueueStore } from './localStores';
import { SqlDatabase } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { SqliteQueueStore } from './sqliteQueueStore';
import type { MailboxStore, QueueStore } from './types';

export function openMailboxStore(): MailboxStore {
  return isDesktop() ? new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db')) : new LocalMailboxStore();
}

export function openQueueStore(): QueueStore {
  return isDesktop() ? new SqliteQueueStore(new SqlDatabase('sqlite:pelmora.db')) : new LocalQueueStore();
}
