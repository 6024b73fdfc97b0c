// Each transport opens its own stores: the database inside the desktop shell,
// web storage elsewhere.
import { isDesktop } from '../bridge/bridge';
import { LocalMailboxStore, LocalQueueStore } from './localStores';
import { FileLayout } from './schema';
import { SqlDatabase } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { SqliteQueueStore } from './sqliteQueueStore';
import type { MailboxStore, QueueStore } from './types';

// Both stores of a window open the same file: its layout is checked once, by whichever asks first.
const fileLayout = new FileLayout();

export function openMailboxStore(): MailboxStore {
  return isDesktop() ? new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db'), undefined, undefined, fileLayout) : new LocalMailboxStore();
}

export function openQueueStore(): QueueStore {
  return isDesktop() ? new SqliteQueueStore(new SqlDatabase('sqlite:pelmora.db'), undefined, fileLayout) : new LocalQueueStore();
}
