// The tables of pelmora.db and the steps that bring an older file up to date.
import type { SqlDatabase, SqlStatement } from './sql';

const attachmentsTable = (name: string) =>
  `CREATE TABLE IF NOT EXISTS ${name} (id TEXT NOT NULL, message_id TEXT NOT NULL, name TEXT NOT NULL, ` +
  'mime TEXT NOT NULL, size INTEGER NOT NULL, kind TEXT NOT NULL, cached_path TEXT, payload TEXT, ' +
  'position INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (message_id, id))';

/** The eleven statements every store runs first. */
export const createStatements: readonly string[] = [
  'CREATE TABLE IF NOT EXISTS mailbox_snapshot (id INTEGER PRIMARY KEY CHECK (id = 1), version INTEGER NOT NULL, payload TEXT NOT NULL, updated_at TEXT NOT NULL)',
  'CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL, provider TEXT NOT NULL, color TEXT NOT NULL)',
  'CREATE TABLE IF NOT EXISTS messages (id TEXT PRIMARY KEY, account_id TEXT NOT NULL, thread_id TEXT NOT NULL, ' +
    'from_name TEXT NOT NULL, from_email TEXT NOT NULL, subject TEXT NOT NULL, preview TEXT, body TEXT, date TEXT NOT NULL, ' +
    "unread INTEGER NOT NULL DEFAULT 1, starred INTEGER NOT NULL DEFAULT 0, priority TEXT NOT NULL DEFAULT 'normal', " +
    "folder TEXT NOT NULL DEFAULT 'inbox', board_lane TEXT NOT NULL DEFAULT 'pending', is_newsletter INTEGER NOT NULL DEFAULT 0, " +
    'bundle_id TEXT, tracking_blocked INTEGER NOT NULL DEFAULT 0, FOREIGN KEY (account_id) REFERENCES accounts(id))',
  'CREATE TABLE IF NOT EXISTS message_labels (message_id TEXT NOT NULL, label_id TEXT NOT NULL, PRIMARY KEY (message_id, label_id))',
  attachmentsTable('attachments'),
  'CREATE TABLE IF NOT EXISTS events (id TEXT PRIMARY KEY, account_id TEXT NOT NULL, title TEXT NOT NULL, start TEXT NOT NULL, ' +
    "end TEXT NOT NULL, all_day INTEGER NOT NULL DEFAULT 0, location TEXT, tint TEXT NOT NULL, linked_message_id TEXT, status TEXT NOT NULL DEFAULT 'accepted')",
  'CREATE TABLE IF NOT EXISTS sync_state (account_id TEXT PRIMARY KEY, uid_validity TEXT, last_uid INTEGER, last_sync TEXT)',
  'CREATE TABLE IF NOT EXISTS sync_queue (id INTEGER PRIMARY KEY CHECK (id = 1), payload TEXT NOT NULL, updated_at TEXT NOT NULL)',
  'CREATE TABLE IF NOT EXISTS mailbox_meta (id INTEGER PRIMARY KEY CHECK (id = 1), payload TEXT NOT NULL, updated_at TEXT NOT NULL)',
  'DROP TABLE IF EXISTS messages_fts',
  'CREATE VIRTUAL TABLE IF NOT EXISTS message_search USING fts5(message_id UNINDEXED, account_id UNINDEXED, subject, ' +
    "preview, body, from_name, from_email, attachments, tokenize = 'unicode61 remove_diacritics 2')",
];

/** Columns later layouts added, per table, in the order they are checked. */
const addedColumns: readonly [string, [string, string][]][] = [
  [
    'accounts',
    [
      ['payload', 'TEXT'],
      ['position', 'INTEGER NOT NULL DEFAULT 0'],
    ],
  ],
  [
    'messages',
    [
      ['payload', 'TEXT'],
      ['position', 'INTEGER NOT NULL DEFAULT 0'],
    ],
  ],
  [
    'attachments',
    [
      ['payload', 'TEXT'],
      ['position', 'INTEGER NOT NULL DEFAULT 0'],
    ],
  ],
  [
    'events',
    [
      ['payload', 'TEXT'],
      ['position', 'INTEGER NOT NULL DEFAULT 0'],
    ],
  ],
];

// Layout marks kept in user_version, so the one-time rebuilds are not
// looked for at every start.
const LAYOUT = 1;

export async function runMigrations(db: SqlDatabase): Promise<void> {
  await db.batch(createStatements.map((query) => ({ query, values: [] })));
  for (const [table, columns] of addedColumns) {
    const present = new Set((await db.select<{ name: string }>(`SELECT name FROM pragma_table_info('${table}')`)).map((row) => row.name));
    for (const [column, type] of columns) {
      if (!present.has(column)) await db.execute(`ALTER TABLE ${table} ADD COLUMN ${column} ${type}`);
    }
  }
  const [{ user_version: layout }] = await db.select<{ user_version: number }>('PRAGMA user_version');
  if (layout >= LAYOUT) return;

  const steps: SqlStatement[] = [];
  // Attachment rows once keyed by the attachment id alone: two messages
  // carrying the same attachment overwrote each other.
  const keys = await db.select<{ name: string; pk: number }>("SELECT name, pk FROM pragma_table_info('attachments')");
  if (!keys.some((column) => column.name === 'message_id' && column.pk > 0)) {
    steps.push(
      { query: 'DROP TABLE IF EXISTS attachments_rekeyed', values: [] },
      { query: attachmentsTable('attachments_rekeyed'), values: [] },
      {
        query:
          'INSERT OR IGNORE INTO attachments_rekeyed (id, message_id, name, mime, size, kind, cached_path, payload, position) ' +
          'SELECT id, message_id, name, mime, size, kind, cached_path, payload, position FROM attachments ORDER BY rowid',
        values: [],
      },
      { query: 'DROP TABLE attachments', values: [] },
      { query: 'ALTER TABLE attachments_rekeyed RENAME TO attachments', values: [] },
    );
  }
  // Search rows share the rowid of their message, so one can be replaced
  // without scanning the index; older rows are keyed again.
  const stray = await db.select<{ n: number }>(
    'SELECT count(*) AS n FROM message_search s LEFT JOIN messages m ON m.rowid = s.rowid ' + 'WHERE m.id IS NULL OR m.id <> s.message_id',
  );
  if (stray[0].n > 0) {
    steps.push(
      { query: 'CREATE TEMP TABLE IF NOT EXISTS search_rekey AS SELECT * FROM message_search WHERE 0', values: [] },
      { query: 'DELETE FROM search_rekey', values: [] },
      { query: 'INSERT INTO search_rekey SELECT * FROM message_search', values: [] },
      { query: 'DELETE FROM message_search', values: [] },
      {
        query:
          'INSERT INTO message_search (rowid, message_id, account_id, subject, preview, body, from_name, from_email, attachments) ' +
          'SELECT m.rowid, s.message_id, s.account_id, s.subject, s.preview, s.body, s.from_name, s.from_email, s.attachments ' +
          'FROM search_rekey s JOIN messages m ON m.id = s.message_id GROUP BY m.rowid',
        values: [],
      },
      { query: 'DROP TABLE search_rekey', values: [] },
    );
  }
  steps.push(
    { query: 'CREATE INDEX IF NOT EXISTS messages_thread ON messages (account_id, thread_id)', values: [] },
    // Loads read in list order; without it every load sorts the whole table.
    { query: 'CREATE INDEX IF NOT EXISTS messages_order ON messages (position)', values: [] },
    { query: `PRAGMA user_version = ${LAYOUT}`, values: [] },
  );
  await db.batch(steps);
}
