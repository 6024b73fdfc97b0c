import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import Database from 'better-sqlite3';
import { message } from '../model/testkit';
import { FileLayout } from './schema';
import { SqlDatabase } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { SqliteQueueStore } from './sqliteQueueStore';
import { betterSqliteService, type RecordingService } from './testing/betterSqlite';
import { richMailbox } from './testing/richMailbox';

let folder: string;
let service: RecordingService;
const clock = () => new Date('2026-04-01T00:00:00.000Z');
const open = () => new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service), clock);

/** A file as the first layout left it: no payload or position columns, attachments keyed by id alone. */
function oldLayout(fill: (db: Database.Database) => void): void {
  const db = new Database(join(folder, 'pelmora.db'));
  db.exec(`
    CREATE TABLE accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL, provider TEXT NOT NULL, color TEXT NOT NULL);
    CREATE TABLE messages (id TEXT PRIMARY KEY, account_id TEXT NOT NULL, thread_id TEXT NOT NULL, from_name TEXT NOT NULL,
      from_email TEXT NOT NULL, subject TEXT NOT NULL, preview TEXT, body TEXT, date TEXT NOT NULL, unread INTEGER NOT NULL DEFAULT 1,
      starred INTEGER NOT NULL DEFAULT 0, priority TEXT NOT NULL DEFAULT 'normal', folder TEXT NOT NULL DEFAULT 'inbox',
      board_lane TEXT NOT NULL DEFAULT 'pending', is_newsletter INTEGER NOT NULL DEFAULT 0, bundle_id TEXT,
      tracking_blocked INTEGER NOT NULL DEFAULT 0, FOREIGN KEY (account_id) REFERENCES accounts(id));
    CREATE TABLE attachments (id TEXT PRIMARY KEY, message_id TEXT NOT NULL, name TEXT NOT NULL, mime TEXT NOT NULL,
      size INTEGER NOT NULL, kind TEXT NOT NULL, cached_path TEXT);
    CREATE TABLE mailbox_snapshot (id INTEGER PRIMARY KEY CHECK (id = 1), version INTEGER NOT NULL, payload TEXT NOT NULL, updated_at TEXT NOT NULL);
    CREATE TABLE mailbox_meta (id INTEGER PRIMARY KEY CHECK (id = 1), payload TEXT NOT NULL, updated_at TEXT NOT NULL);
    CREATE VIRTUAL TABLE messages_fts USING fts5(x);
    CREATE VIRTUAL TABLE message_search USING fts5(message_id UNINDEXED, account_id UNINDEXED, subject, preview, body,
      from_name, from_email, attachments, tokenize = 'unicode61 remove_diacritics 2');
  `);
  fill(db);
  db.close();
}

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), 'pelmora-mig-'));
  service = betterSqliteService(folder);
});

afterEach(() => {
  service.close();
  rmSync(folder, { recursive: true, force: true });
});

describe('older layouts', () => {
  it('adds the missing columns, re-keys attachments and search rows, and keeps insertion order', async () => {
    oldLayout((db) => {
      db.prepare("INSERT INTO accounts VALUES ('acc-1', 'Work', 'w@x.test', 'imap', '#000000')").run();
      const insert = db.prepare(
        "INSERT INTO messages (id, account_id, thread_id, from_name, from_email, subject, body, date) VALUES (?, 'acc-1', ?, 'Ana', 'ana@x.test', ?, ?, '2026-01-01T00:00:00.000Z')",
      );
      insert.run('m-b', 't1', 'Segundo', 'uno\n\n\ndos');
      insert.run('m-a', 't2', 'Primero', '');
      db.prepare("INSERT INTO attachments VALUES ('att-1', 'm-b', 'a.pdf', 'application/pdf', 10, 'pdf', NULL)").run();
      // Search rows whose rowids do not follow the messages.
      db.prepare("INSERT INTO message_search (rowid, message_id, account_id, subject) VALUES (50, 'm-a', 'acc-1', 'Primero')").run();
      db.prepare("INSERT INTO message_search (rowid, message_id, account_id, subject) VALUES (1, 'm-b', 'acc-1', 'Segundo')").run();
      db.prepare("INSERT INTO mailbox_meta VALUES (1, ?, 'x')").run(
        JSON.stringify({ contacts: [], labels: [], bundles: [], rules: [], stamps: [], settings: { theme: 'light' } }),
      );
    });
    const store = open();
    const loaded = (await store.load())!;
    expect(loaded.accounts[0]).toEqual({ id: 'acc-1', name: 'Work', email: 'w@x.test', provider: 'imap', color: '#000000', fromName: 'Work' });
    expect(loaded.messages.map((m) => m.id)).toEqual(['m-b', 'm-a']);
    expect(loaded.messages[0]).toMatchObject({ body: ['uno', 'dos'], from: { id: 'ana@x.test', name: 'Ana', hue: 0 }, unread: true, to: [] });
    expect(loaded.messages[0].attachments).toEqual([{ id: 'att-1', name: 'a.pdf', mime: 'application/pdf', size: 10, kind: 'pdf' }]);
    expect(loaded.messages[1].body).toEqual(['']);
    const db = service.raw();
    const keys = db.prepare("SELECT name, pk FROM pragma_table_info('attachments') WHERE pk > 0 ORDER BY pk").all();
    expect(keys).toEqual([
      { name: 'message_id', pk: 1 },
      { name: 'id', pk: 2 },
    ]);
    expect(db.prepare("SELECT count(*) AS n FROM sqlite_master WHERE name = 'messages_fts'").get()).toEqual({ n: 0 });
    // Replacing a search row now touches only its own message.
    await store.save({ ...loaded, messages: loaded.messages.map((m) => (m.id === 'm-a' ? { ...m, subject: 'Cambiado' } : m)) });
    expect(await store.searchMessages('segundo')).toEqual(['m-b']);
    expect(await store.searchMessages('cambiado')).toEqual(['m-a']);
    expect(await store.searchMessages('primero')).toEqual([]);
    // The one-time steps are not looked for again.
    service.log.length = 0;
    await open().load();
    expect(service.log.some((e) => e.query.includes('attachments_rekeyed') || e.query.includes('LEFT JOIN'))).toBe(false);
  });

  it('builds the search index again from the rows of a file whose search rows held their own texts', async () => {
    const rich = richMailbox();
    await open().save(rich);
    service.close();
    // The file as the previous layout left it: no names column, a search table with its own copy.
    const db = new Database(join(folder, 'pelmora.db'));
    db.exec(`
      DROP TRIGGER messages_search_insert; DROP TRIGGER messages_search_delete; DROP TRIGGER messages_search_update;
      DROP TABLE message_search;
      CREATE VIRTUAL TABLE message_search USING fts5(message_id UNINDEXED, account_id UNINDEXED, subject, preview, body,
        from_name, from_email, attachments, tokenize = 'unicode61 remove_diacritics 2');
      INSERT INTO message_search (rowid, message_id, account_id, subject, preview, body, from_name, from_email, attachments)
        SELECT rowid, id, account_id, subject, preview, body, from_name, from_email, search_names FROM messages;
      ALTER TABLE messages DROP COLUMN search_names;
      PRAGMA user_version = 1;
    `);
    db.close();
    service = betterSqliteService(folder);

    const store = open();
    expect(await store.load()).toEqual(rich);
    expect(await store.searchMessages('logo')).toEqual(['imap:acc-1:INBOX:7:42']);
    expect((await store.searchMessages('plan')).sort()).toEqual(['draft-1', 'imap:acc-1:INBOX:7:42']);
    expect(await store.searchMessages('segundo parrafo')).toEqual(['imap:acc-1:INBOX:7:42']);
    const raw = service.raw();
    expect(raw.prepare("SELECT count(*) AS n FROM sqlite_master WHERE name = 'message_search_content'").get()).toEqual({ n: 0 });
    expect(raw.prepare('PRAGMA user_version').get()).toEqual({ user_version: 2 });
    // Later changes keep the rebuilt index in step.
    await store.save({ ...rich, messages: rich.messages.map((m) => (m.id === 'draft-1' ? { ...m, attachments: [] } : m)) });
    expect(await store.searchMessages('plan')).toEqual(['imap:acc-1:INBOX:7:42']);
  });

  it('moves a snapshot into the tables, leaving out mail of accounts that are gone', async () => {
    const rich = richMailbox();
    const snapshot = {
      ...rich,
      accounts: [rich.accounts[0]],
      messages: [...rich.messages, message('orphan', { accountId: 'gone' })],
      events: [...rich.events, { ...rich.events[0], id: 'ev-orphan', accountId: 'gone' }],
    };
    oldLayout((db) => {
      db.prepare("INSERT INTO mailbox_snapshot VALUES (1, 1, ?, 'x')").run(JSON.stringify(snapshot));
    });
    const first = (await open().load())!;
    expect(first.messages.map((m) => m.id)).toEqual(rich.messages.filter((m) => m.accountId === 'acc-1').map((m) => m.id));
    const again = (await open().load())!;
    expect(again.messages).toEqual(first.messages);
    expect(again.events.map((e) => e.id)).toEqual(['ev-1', 'ev-2', 'ev-orphan']);
    const meta = JSON.parse((service.raw().prepare('SELECT payload FROM mailbox_meta').get() as { payload: string }).payload);
    expect(meta).toMatchObject({ migratedFrom: 'snapshot', migratedAt: clock().toISOString() });
    expect(Object.keys(meta).slice(0, 5)).toEqual(['contacts', 'labels', 'bundles', 'rules', 'stamps']);
  });

  it('reads an unreadable snapshot as no mailbox', async () => {
    oldLayout((db) => db.prepare("INSERT INTO mailbox_snapshot VALUES (1, 1, '{nope', 'x')").run());
    expect(await open().load()).toBeNull();
  });

  it('fails the load on an unreadable meta record', async () => {
    oldLayout((db) => db.prepare("INSERT INTO mailbox_meta VALUES (1, '{nope', 'x')").run());
    await expect(open().load()).rejects.toThrow();
  });

  it('falls back to the columns when a row payload cannot be read', async () => {
    const store = open();
    const rich = richMailbox();
    await store.save(rich);
    service.raw().prepare("UPDATE messages SET payload = '{bad' WHERE id = 'm-3'").run();
    const loaded = (await open().load())!;
    expect(loaded.messages[2]).toMatchObject({ id: 'm-3', folder: 'box', labels: [], bcc: [] });
    expect(loaded.messages[2]).not.toHaveProperty('boxId');
  });
});

describe('a file of the current layout', () => {
  it('is opened with one read and no write, by the mailbox store and by the queue', async () => {
    const rich = richMailbox();
    await open().save(rich);
    await new SqliteQueueStore(new SqlDatabase('sqlite:pelmora.db', service)).save([{ kind: 'drop', id: 'x' }]);
    const from = service.log.length;
    expect(await open().load()).toEqual(rich);
    expect(await new SqliteQueueStore(new SqlDatabase('sqlite:pelmora.db', service)).load()).toEqual([{ kind: 'drop', id: 'x' }]);
    const opened = service.log.slice(from);
    expect(opened.filter((entry) => entry.kind !== 'select')).toEqual([]);
    expect(opened.filter((entry) => /user_version|sqlite_master|table_info/i.test(entry.query))).toHaveLength(2);
  });

  it('below the current mark is checked again in full: a lost table is made again', async () => {
    await open().save(richMailbox());
    service.raw().exec('PRAGMA user_version = 0');
    service.raw().exec('DROP TABLE sync_queue');
    expect(await new SqliteQueueStore(new SqlDatabase('sqlite:pelmora.db', service)).load()).toEqual([]);
    expect((await open().load())!.messages).toHaveLength(richMailbox().messages.length);
  });
});

describe('a first start', () => {
  const layout = (db: Database.Database) => ({
    objects: db.prepare("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name").all(),
    columns: db.prepare("SELECT m.name AS t, p.* FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY m.name, p.cid").all(),
    version: db.pragma('user_version', { simple: true }),
  });

  it('lays an empty file out in one write, as the whole chain of checks lays out an older one', async () => {
    await open().load();
    const writes = service.log.filter((entry) => entry.kind !== 'select');
    expect(new Set(writes.map((entry) => entry.kind))).toEqual(new Set(['batch']));
    const fresh = layout(service.raw());
    expect(fresh.version).toBe(2);

    // The same from a file that only holds the queue's table: every check runs.
    service.close();
    rmSync(folder, { recursive: true, force: true });
    folder = mkdtempSync(join(tmpdir(), 'pelmora-mig-'));
    const db = new Database(join(folder, 'pelmora.db'));
    db.exec('CREATE TABLE sync_queue (id INTEGER PRIMARY KEY CHECK (id = 1), payload TEXT NOT NULL, updated_at TEXT NOT NULL)');
    db.close();
    service = betterSqliteService(folder);
    await open().load();
    expect(service.log.filter((entry) => /table_info/.test(entry.query)).length).toBeGreaterThan(0);
    expect(layout(service.raw())).toEqual(fresh);
  });

  it("is laid out once when the queue's store and the mailbox's start on it together, whichever asks first", async () => {
    const checksAndWrites = () => ({
      checks: service.log.filter((entry) => /user_version|sqlite_master|table_info/i.test(entry.query)).map((entry) => entry.query),
      writes: service.log.filter((entry) => entry.kind !== 'select').map((entry) => entry.query),
      layout: layout(service.raw()),
    });
    const newFile = () => {
      service.close();
      rmSync(folder, { recursive: true, force: true });
      folder = mkdtempSync(join(tmpdir(), 'pelmora-mig-'));
      service = betterSqliteService(folder);
    };
    await open().load();
    const alone = checksAndWrites();
    for (const first of ['queue', 'mailbox'] as const) {
      newFile();
      const shared = new FileLayout();
      const queue = new SqliteQueueStore(new SqlDatabase('sqlite:pelmora.db', service), clock, shared);
      const mailbox = new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service), clock, undefined, shared);
      const [ops, loaded] =
        first === 'queue' ? await Promise.all([queue.load(), mailbox.load()]) : (await Promise.all([mailbox.load(), queue.load()])).reverse();
      expect([ops, loaded]).toEqual([[], null]);
      expect(checksAndWrites()).toEqual(alone);
    }
  });
});
