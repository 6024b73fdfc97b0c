// The tables of pelmora.db and the steps that bring an older file up to date.
import type { SqlDatabase, SqlStatement } from './sql';

const attachmentsTable = (name: string) =>
  `CREATE TABLE IF NOT EXISTS ${name} (id TEXT NOT NULL, message_id TEXT NOT NULL, name TEXT NOT NULL, ` +
  'mime TEXT NOT NULL, size INTEGER NOT NULL, kind TEXT NOT NULL, cached_path TEXT, payload TEXT, ' +
  'position INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (message_id, id))';

// The search index keeps no copy of the texts (content=''): they are the message rows'
// own columns, which the triggers below feed to it. Words stay with their positions
// (detail=full): a word the tokenizer splits further, as in Devanagari, is searched as
// a phrase, which the lighter details refuse.
const searchTable =
  'CREATE VIRTUAL TABLE IF NOT EXISTS message_search USING fts5(message_id UNINDEXED, account_id UNINDEXED, subject, ' +
  "preview, body, from_name, from_email, attachments, tokenize = 'unicode61 remove_diacritics 2', content = '')";

const searchValues = (row: 'new' | 'old') =>
  `${row}.rowid, ${row}.id, ${row}.account_id, ${row}.subject, ${row}.preview, ${row}.body, ${row}.from_name, ${row}.from_email, ${row}.search_names`;
const searchColumns = 'rowid, message_id, account_id, subject, preview, body, from_name, from_email, attachments';
const indexNew = `INSERT INTO message_search (${searchColumns}) VALUES (${searchValues('new')});`;
// A row leaves the index only with the very texts it went in with, which are still its columns.
const unindexOld = `INSERT INTO message_search (message_search, ${searchColumns}) VALUES ('delete', ${searchValues('old')});`;
const searchedColumns = ['subject', 'preview', 'body', 'from_name', 'from_email', 'search_names'];

/** The triggers that keep one index entry per message row, whoever writes the row. */
export const searchTriggers: readonly string[] = [
  `CREATE TRIGGER IF NOT EXISTS messages_search_insert AFTER INSERT ON messages BEGIN ${indexNew} END`,
  `CREATE TRIGGER IF NOT EXISTS messages_search_delete AFTER DELETE ON messages BEGIN ${unindexOld} END`,
  `CREATE TRIGGER IF NOT EXISTS messages_search_update AFTER UPDATE OF ${searchedColumns.join(', ')} ON messages ` +
    `WHEN ${searchedColumns.map((c) => `old.${c} IS NOT new.${c}`).join(' OR ')} BEGIN ${unindexOld} ${indexNew} END`,
];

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
  searchTable,
];

const indexStatements: readonly string[] = [
  'CREATE INDEX IF NOT EXISTS messages_thread ON messages (account_id, thread_id)',
  // Loads read in list order; without it every load sorts the whole table.
  'CREATE INDEX IF NOT EXISTS messages_order ON messages (position)',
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
      ['search_names', "TEXT NOT NULL DEFAULT ''"],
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
// looked for at every start. A file at this mark has every table and column
// above: a new table or column raises it.
const LAYOUT = 2;

const statements = (queries: readonly string[]): SqlStatement[] => queries.map((query) => ({ query, values: [] }));

/** Everything an empty file needs for the current layout, in one transaction. */
function freshFileSteps(): SqlStatement[] {
  return statements([
    ...createStatements,
    ...addedColumns.flatMap(([table, columns]) => {
      const created = createStatements.find((query) => query.startsWith(`CREATE TABLE IF NOT EXISTS ${table} (`)) ?? '';
      return columns
        .filter(([column]) => !new RegExp(`[(,]\\s*${column}\\s`).test(created))
        .map(([column, type]) => `ALTER TABLE ${table} ADD COLUMN ${column} ${type}`);
    }),
    ...indexStatements,
    ...searchTriggers,
    `PRAGMA user_version = ${LAYOUT}`,
  ]);
}

/**
 * The layout check of one file, run once for all the stores that open it in a page: on a first
 * start the queue's store and the mailbox's would otherwise each lay the empty file out, and the
 * one that came second would find tables and run every check of an older file.
 */
export class FileLayout {
  private checked: Promise<void> | null = null;

  /** Runs the migrations once; a failure is kept and answered again. */
  ensure(db: SqlDatabase): Promise<void> {
    this.checked ??= runMigrations(db);
    return this.checked;
  }
}

export async function runMigrations(db: SqlDatabase): Promise<void> {
  const [{ layout, tables }] = await db.select<{ layout: number; tables: number }>(
    'SELECT (SELECT user_version FROM pragma_user_version) AS layout, (SELECT count(*) FROM sqlite_master) AS tables',
  );
  // Most starts: nothing to create or check, and the start's first calls are reads.
  if (layout >= LAYOUT) return;
  // A first start: nothing to look for in an empty file.
  if (tables === 0) {
    await db.batch(freshFileSteps());
    return;
  }
  await db.batch(statements(createStatements));
  for (const [table, columns] of addedColumns) {
    const present = new Set((await db.select<{ name: string }>(`SELECT name FROM pragma_table_info('${table}')`)).map((row) => row.name));
    for (const [column, type] of columns) {
      if (!present.has(column)) await db.execute(`ALTER TABLE ${table} ADD COLUMN ${column} ${type}`);
    }
  }
  const steps: SqlStatement[] = layout < 1 ? await firstLayoutSteps(db) : [];
  steps.push(...(await indexWithoutCopySteps(db)), { query: `PRAGMA user_version = ${LAYOUT}`, values: [] });
  await db.batch(steps);
}

async function firstLayoutSteps(db: SqlDatabase): Promise<SqlStatement[]> {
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
  steps.push(...statements(indexStatements));
  return steps;
}

/**
 * Search rows once held their own copy of every text. The attachment names move to
 * their message row, and the index is built again from the rows, with the triggers
 * that keep it so from then on.
 */
async function indexWithoutCopySteps(db: SqlDatabase): Promise<SqlStatement[]> {
  const [table] = await db.select<{ sql: string }>("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'message_search'");
  const copied = !!table && !/content\s*=\s*''/.test(table.sql);
  const steps: SqlStatement[] = ['messages_search_insert', 'messages_search_delete', 'messages_search_update'].map((name) => ({
    query: `DROP TRIGGER IF EXISTS ${name}`,
    values: [],
  }));
  if (copied) {
    steps.push({
      query:
        "UPDATE messages SET search_names = coalesce(s.attachments, '') FROM message_search AS s " +
        'WHERE s.rowid = messages.rowid AND s.message_id = messages.id',
      values: [],
    });
  }
  steps.push(
    { query: 'DROP TABLE IF EXISTS message_search', values: [] },
    { query: searchTable, values: [] },
    {
      query: `INSERT INTO message_search (${searchColumns}) SELECT rowid, id, account_id, subject, preview, body, from_name, from_email, search_names FROM messages`,
      values: [],
    },
    ...searchTriggers.map((query) => ({ query, values: [] })),
  );
  return steps;
}
