export type { MailboxStore, QueueStore, SaveOptions } from './types';
export { openMailboxStore, openQueueStore } from './open';
export { SqliteMailboxStore } from './sqliteMailboxStore';
export { SqliteQueueStore } from './sqliteQueueStore';
export { LocalMailboxStore, LocalQueueStore, mailboxStorageKey, queueStorageKey } from './localStores';
export { SqlDatabase, shellSqlService, type SqlService } from './sql';
export { ftsQuery } from './fts';
