import Database from 'better-sqlite3';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { mergeImapSync } from '../model/imapMerge';
import type { FolderSync, ImapMessage } from '../model/serverRecords';
import { account, mailboxWith, message, parsedSync } from '../model/testkit';
import type { Mailbox, Message } from '../model/types';
import { messageColumns } from './rows';
import { SqlDatabase, type SqlService, type SqlStatement, type TransactionPart } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { betterSqliteService, type RecordingService } from './testing/betterSqlite';
import { stdioBridgeService } from './testing/stdioBridge';

const acc = account('acc-1', { email: 'yo@example.test' });
const clock = () => new Date('2026-04-01T00:00:00.000Z');
let folders: string[] = [];
let services: RecordingService[] = [];

function fresh(): RecordingService {
  const folder = mkdtempSync(join(tmpdir(), 'pelmora-sync-save-'));
  folders.push(folder);
  const service = betterSqliteService(folder);
  services.push(service);
  return service;
}

afterEach(() => {
  for (const service of services) service.close();
  for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  folders = [];
  services = [];
});

/** The service, noting every statement sent to be written with its values. */
function noting(inner: SqlService, sent: SqlStatement[]): SqlService {
  return {
    ...inner,
    execute: (db, query, values) => (sent.push({ query, values }), inner.execute(db, query, values)),
    batch: (db, statements) => (sent.push(...statements), inner.batch(db, statements)),
    ...(inner.batchPart && {
      batchPart: (db: string, statements: SqlStatement[], part: TransactionPart) => (sent.push(...statements), inner.batchPart!(db, statements, part)),
    }),
  };
}

/** Message rows carried by the statements that write the `messages` table. */
const messageRowsIn = (sent: readonly SqlStatement[]) =>
  sent.filter((s) => s.query.startsWith('INSERT INTO messages')).reduce((n, s) => n + s.values.length / messageColumns.length, 0);

function storedMailbox(count: number): Mailbox {
  const messages: Message[] = [];
  for (let uid = 1; uid <= count; uid++) {
    messages.push(
      message(`imap:acc-1:INBOX:7:${uid}`, {
        accountId: acc.id,
        subject: `Pedido ${uid}`,
        body: [`Cuerpo del pedido ${uid}`],
        labels: uid % 4 === 0 ? ['l-clients'] : [],
        attachments: uid % 5 === 0 ? [{ id: `a-${uid}`, name: `factura-${uid}.pdf`, mime: 'application/pdf', size: 10, kind: 'pdf' }] : [],
        remote: { folder: 'INBOX', uid, uidValidity: 7 },
        remoteMessageId: `p${uid}@x`,
      }),
    );
  }
  return mailboxWith(messages, { accounts: [acc] });
}

const item = (uid: number, flags: string[] = []): ImapMessage => ({
  folder: 'INBOX',
  uid,
  uidValidity: 7,
  flags,
  size: 100,
  parsed: parsedSync({ subject: `Llegada ${uid}`, messageId: `p${uid}@x`, text: `Texto nuevo ${uid}`, preview: 'Texto' }),
});

/** Every stored row but the order keys, and the ids in stored order. */
function contents(db: Database.Database) {
  const rows = (query: string) => db.prepare(query).all();
  const columns = messageColumns.filter((c) => c !== 'position').join(', ');
  return {
    messages: rows(`SELECT ${columns} FROM messages ORDER BY id`),
    order: db.prepare('SELECT id FROM messages ORDER BY position, rowid').pluck().all(),
    labels: rows('SELECT message_id, label_id FROM message_labels ORDER BY message_id, label_id'),
    attachments: rows('SELECT id, message_id, name, mime, size, kind, payload, position FROM attachments ORDER BY message_id, id'),
    found: db
      .prepare('SELECT m.id FROM message_search JOIN messages AS m ON m.rowid = message_search.rowid WHERE message_search MATCH ? ORDER BY m.id')
      .pluck()
      .all('nuevo'),
  };
}

/** Saves the mailbox, then its merge with 40 arrivals and one message seen; checks what was sent and gives the merge. */
async function saveSync(service: SqlService): Promise<Mailbox> {
  const sent: SqlStatement[] = [];
  const store = new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', noting(service, sent)), clock);
  const before = storedMailbox(1500);
  await store.save(before);
  expect(messageRowsIn(sent)).toBe(1500);

  const arrivals = Array.from({ length: 40 }, (_, i) => item(1501 + i));
  // One held message read again by the server, now seen.
  const answer: FolderSync = {
    name: 'INBOX',
    uidValidity: 7,
    uids: Array.from({ length: 1540 }, (_, i) => i + 1),
    messages: [...arrivals, item(3, ['\\Seen'])],
  };
  const merged = mergeImapSync(before, acc, [answer]);
  expect(merged.messages).toHaveLength(1540);
  sent.length = 0;
  await store.save(merged);
  expect(messageRowsIn(sent)).toBe(41);
  // Nothing in proportion to the mailbox: the other writes name no more messages than that.
  for (const statement of sent) expect(JSON.stringify(statement.values).length).toBeLessThan(41 * 1000);
  return merged;
}

describe('the save after a sync', () => {
  it('sends only the rows the merge touched, and leaves the file as a whole save of the merged mailbox would', async () => {
    const service = fresh();
    const merged = await saveSync(service);
    const whole = fresh();
    await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', whole), clock).save(merged);
    const got = contents(service.raw());
    expect(got.found).toHaveLength(41);
    expect(got).toEqual(contents(whole.raw()));
  });

  it('writes nothing at all when the merge changed nothing', async () => {
    const service = fresh();
    const store = new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service), clock);
    const before = storedMailbox(300);
    await store.save(before);
    const merged = mergeImapSync(before, acc, [{ name: 'INBOX', uidValidity: 7, uids: Array.from({ length: 300 }, (_, i) => i + 1), messages: [] }]);
    const count = service.writes().length;
    await store.save(merged);
    expect(service.writes().length).toBe(count);
  });

  it('writes the meta record again when one of its parts changes, and not when only messages do', async () => {
    const service = fresh();
    const store = new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service), clock);
    const before = storedMailbox(20);
    await store.save(before);
    const meta = () => service.writes().filter((q) => q.startsWith('INSERT INTO mailbox_meta')).length;
    const start = meta();
    const flagged = { ...before, messages: [{ ...before.messages[0], starred: true }, ...before.messages.slice(1)] };
    await store.save(flagged);
    expect(meta()).toBe(start);
    const renamed = { ...flagged, labels: [...flagged.labels, { id: 'l-new', name: 'Nueva', color: '#123' }] };
    await store.save(renamed);
    expect(meta()).toBe(start + 1);
    expect((await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service), clock).load())!.labels.map((l) => l.id)).toContain('l-new');
    // Equal contents in new objects write nothing either.
    await store.save({ ...renamed, labels: renamed.labels.map((l) => ({ ...l })) });
    expect(meta()).toBe(start + 1);
  });

  it('does not write out the meta record again for a save whose meta parts are the very same objects', async () => {
    const service = fresh();
    const store = new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service), clock);
    const before = storedMailbox(20);
    let written = 0;
    const settings = { ...before.settings };
    // Counts each time the settings are turned into text.
    Object.defineProperty(settings, 'toJSON', { enumerable: false, value: () => (written++, { ...before.settings }) });
    const mailbox = { ...before, settings };
    await store.save(mailbox);
    expect(written).toBe(1);
    await store.save({ ...mailbox, messages: [{ ...mailbox.messages[0], unread: false }, ...mailbox.messages.slice(1)] });
    expect(written).toBe(1);
  });
});

const program = process.env.PELMORA_SQL_BRIDGE;

describe.skipIf(!program)('the save after a sync, on the real SQL service', () => {
  it('sends only the rows the merge touched, and leaves the file as a whole save would', async () => {
    const home = mkdtempSync(join(tmpdir(), 'pelmora-sync-save-real-'));
    folders.push(home);
    const bridge = stdioBridgeService(program!, home);
    let merged: Mailbox;
    try {
      merged = await saveSync(bridge);
    } finally {
      await bridge.close();
    }
    const whole = fresh();
    await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', whole), clock).save(merged);
    const file = new Database(join(home, 'pelmora.db'), { readonly: true });
    try {
      expect(contents(file)).toEqual(contents(whole.raw()));
    } finally {
      file.close();
    }
  });
});
