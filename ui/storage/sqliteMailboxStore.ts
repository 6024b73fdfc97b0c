// The mailbox as rows of pelmora.db. A save writes only what changed since
// this store last read or wrote it, all in one transaction.
import { notedReplacements } from '../model/messageChanges';
import type { Account, Event, Mailbox, Message, Person } from '../model/types';
import { ftsQuery } from './fts';
import {
  accountFromRow,
  accountRow,
  assembleMailbox,
  attachmentFromRow,
  attachmentRows,
  eventFromRow,
  eventRow,
  labelRows,
  messageColumns,
  messageFromRow,
  messageRow,
  metaOf,
  parseJsonOr,
  type MetaRecord,
} from './rows';
import { attachmentColumns, attachmentsByMessage, labelsByMessage, messageFromValues, objectColumns } from './loadedRows';
import { loadPartRows as defaultLoadPartRows, messageSpanQuery, partQueries, wholeMessageQuery, type MessageSpan } from './partedLoad';
import { FileLayout } from './schema';
import { SerialQueue } from './serial';
import { SqlDatabase, type SqlRow, type SqlStatement, type SqlValue } from './sql';
import type { MailboxStore, SaveOptions } from './types';

interface CachedMessage {
  record: Message;
  position: number;
  accountId: string;
  // Keys of what is stored; absent until first needed (rows read by a load).
  row?: string;
  labels?: string;
  attachments?: string;
}

interface Held {
  // Null for a file with no mailbox yet: a start asks for it several times before the first save.
  mailbox: Mailbox | null;
  version: number;
  // This handle's write calls, and the service's writes beside the mailbox, when `version` was read.
  writes: number;
  beside: number;
  // This store's saves since then, each of which left the file holding exactly `mailbox`.
  mine: number;
}

/** The service's write count, with this page's tally of writes beside the mailbox just before and after asking. */
interface WriteCount {
  version: number;
  beside: number;
  besideBefore: number;
}

/** What a full load read, before it is taken as the file's content. */
interface LoadedRows {
  metaRows: { payload: string }[];
  snapshotRows: { payload: string }[];
  accountRows: SqlRow[];
  messages: Message[];
  positions: number[];
  eventRows: SqlRow[];
  // The write count asked behind the rows, where they were read in parts.
  after: Promise<WriteCount | null> | null;
}

// Reads in parts, each checked against the write count, before a load reads the messages in one statement.
const partedLoadTries = 3;

interface Provenance {
  from: string;
  at: string;
}

const upsertMessage =
  `INSERT INTO messages (${messageColumns.join(', ')}) VALUES (${messageColumns.map(() => '?').join(', ')}) ` +
  `ON CONFLICT(id) DO UPDATE SET ${messageColumns
    .slice(1)
    .map((c) => `${c} = excluded.${c}`)
    .join(', ')}`;

const upsertAccount =
  'INSERT INTO accounts (id, name, email, provider, color, payload, position) VALUES (?, ?, ?, ?, ?, ?, ?) ' +
  'ON CONFLICT(id) DO UPDATE SET name = excluded.name, email = excluded.email, provider = excluded.provider, ' +
  'color = excluded.color, payload = excluded.payload, position = excluded.position';

const eventColumns = ['id', 'account_id', 'title', 'start', 'end', 'all_day', 'location', 'tint', 'linked_message_id', 'status', 'payload', 'position'];
const upsertEvent =
  `INSERT INTO events (${eventColumns.join(', ')}) VALUES (${eventColumns.map(() => '?').join(', ')}) ` +
  `ON CONFLICT(id) DO UPDATE SET ${eventColumns
    .slice(1)
    .map((c) => `${c} = excluded.${c}`)
    .join(', ')}`;

const upsertMeta =
  'INSERT INTO mailbox_meta (id, payload, updated_at) VALUES (1, ?, ?) ' +
  'ON CONFLICT(id) DO UPDATE SET payload = excluded.payload, updated_at = excluded.updated_at';

function messageKeys(message: Message) {
  const row = messageRow(message, 0);
  return {
    row,
    rowKey: JSON.stringify(row.slice(0, -1)),
    labels: JSON.stringify(labelRows(message)),
    attachments: JSON.stringify(attachmentRows(message)),
  };
}

function fill(cached: CachedMessage): Required<CachedMessage> {
  if (cached.row === undefined) {
    const keys = messageKeys(cached.record);
    cached.row = keys.rowKey;
    cached.labels = keys.labels;
    cached.attachments = keys.attachments;
  }
  return cached as Required<CachedMessage>;
}

/** Every statement that removes one message with its rows (its search entry goes with the row). */
function deleteMessageStatements(id: string): SqlStatement[] {
  return [
    { query: 'DELETE FROM attachments WHERE message_id = ?1', values: [id] },
    { query: 'DELETE FROM message_labels WHERE message_id = ?1', values: [id] },
    { query: 'DELETE FROM messages WHERE id = ?1', values: [id] },
  ];
}

function writeMessageParts(message: Message, parts: { labels: boolean; attachments: boolean }): SqlStatement[] {
  const out: SqlStatement[] = [];
  if (parts.labels) {
    out.push(
      { query: 'DELETE FROM message_labels WHERE message_id = ?1', values: [message.id] },
      {
        query: 'INSERT OR IGNORE INTO message_labels (message_id, label_id) SELECT ?1, value FROM json_each(?2) ORDER BY key',
        values: [message.id, JSON.stringify(labelRows(message))],
      },
    );
  }
  if (parts.attachments) {
    const rows = attachmentRows(message);
    out.push({
      query: 'DELETE FROM attachments WHERE message_id = ?1 AND id NOT IN (SELECT value FROM json_each(?2))',
      values: [message.id, JSON.stringify(rows.map((row) => row.id))],
    });
    if (rows.length) {
      out.push({
        query:
          'INSERT INTO attachments (id, message_id, name, mime, size, kind, cached_path, payload, position) ' +
          "SELECT json_extract(value, '$.id'), ?1, json_extract(value, '$.name'), json_extract(value, '$.mime'), " +
          "json_extract(value, '$.size'), json_extract(value, '$.kind'), NULL, json_extract(value, '$.payload'), key " +
          'FROM json_each(?2) WHERE true ' +
          'ON CONFLICT(message_id, id) DO UPDATE SET name = excluded.name, mime = excluded.mime, size = excluded.size, ' +
          'kind = excluded.kind, payload = excluded.payload, position = excluded.position',
        values: [message.id, JSON.stringify(rows)],
      });
    }
  }
  return out;
}

interface PendingWrite {
  message: Message;
  /** The row to upsert, 'new' to build it from the message when sent, or null when only other parts changed. */
  row: SqlValue[] | 'new' | null;
  position: number;
  labels: boolean;
  attachments: boolean;
}

const rowOf = (write: PendingWrite): SqlValue[] => (write.row === 'new' ? messageRow(write.message, write.position) : write.row!);

interface MessagePlan {
  /** Indices of the list to look at, with their order keys. */
  indices: readonly number[];
  keys: number[];
  removed: string[];
}

// Below this many changed messages each gets its own statements; above, a few
// statements carry many rows at once (one text, prepared once, per chunk).
const BULK_FROM = 16;
const CHUNK = 500;
// A save of more messages than this goes in parts of one transaction, each sent as soon as
// it is built, so the service writes one while the next is built.
const PART = 1000;

// Rows travel as plain values (one group per message): reading them back out of
// a JSON text would parse each row once per column.
const rowGroup = `(${messageColumns.map(() => '?').join(', ')})`;
const bulkUpsertMessages = (rows: number) =>
  `INSERT INTO messages (${messageColumns.join(', ')}) VALUES ${Array.from({ length: rows }, () => rowGroup).join(', ')} ` +
  `ON CONFLICT(id) DO UPDATE SET ${messageColumns
    .slice(1)
    .map((c) => `${c} = excluded.${c}`)
    .join(', ')}`;

function chunks<T>(items: readonly T[]): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += CHUNK) out.push(items.slice(i, i + CHUNK));
  return out;
}

/** The statements that bring many messages' rows up to date, a chunk of messages per statement. */
function bulkWriteStatements(writes: readonly PendingWrite[]): SqlStatement[] {
  const out: SqlStatement[] = [];
  // Rows first: the other parts find their message (and its rowid) by id.
  for (const part of chunks(writes.filter((w) => w.row))) {
    const values: SqlValue[] = [];
    for (const write of part) for (const value of rowOf(write)) values.push(value);
    out.push({ query: bulkUpsertMessages(part.length), values });
  }
  for (const part of chunks(writes.filter((w) => w.labels))) {
    const ids = JSON.stringify(part.map((w) => w.message.id));
    out.push(
      { query: 'DELETE FROM message_labels WHERE message_id IN (SELECT value FROM json_each(?1))', values: [ids] },
      {
        query:
          "INSERT OR IGNORE INTO message_labels (message_id, label_id) SELECT m.value ->> 0, l.value FROM json_each(?1) AS m, json_each(m.value, '$[1]') AS l " +
          'ORDER BY m.key, l.key',
        values: [JSON.stringify(part.map((w) => [w.message.id, labelRows(w.message)]))],
      },
    );
  }
  for (const part of chunks(writes.filter((w) => w.attachments))) {
    const rows = JSON.stringify(part.map((w) => [w.message.id, attachmentRows(w.message)]));
    out.push(
      {
        query:
          'DELETE FROM attachments WHERE rowid IN (SELECT a.rowid FROM json_each(?1) AS j JOIN attachments AS a ON a.message_id = j.value ->> 0 ' +
          "WHERE a.id NOT IN (SELECT value ->> 'id' FROM json_each(j.value, '$[1]')))",
        values: [rows],
      },
      {
        query:
          'INSERT INTO attachments (id, message_id, name, mime, size, kind, cached_path, payload, position) ' +
          "SELECT a.value ->> 'id', j.value ->> 0, a.value ->> 'name', a.value ->> 'mime', a.value ->> 'size', a.value ->> 'kind', NULL, " +
          "a.value ->> 'payload', a.key FROM json_each(?1) AS j, json_each(j.value, '$[1]') AS a WHERE true " +
          'ON CONFLICT(message_id, id) DO UPDATE SET name = excluded.name, mime = excluded.mime, size = excluded.size, ' +
          'kind = excluded.kind, payload = excluded.payload, position = excluded.position',
        values: [rows],
      },
    );
  }
  return out;
}

/** The last write of each message: a list holding one id twice stores it once, as row by row did. */
function lastOfEach(writes: readonly PendingWrite[]): PendingWrite[] {
  // Looked for first with a set: a list without repeats (every save's) needs no reordering.
  const seen = new Set<string>();
  for (const write of writes) seen.add(write.message.id);
  if (seen.size === writes.length) return [...writes];
  const byId = new Map<string, PendingWrite>();
  for (const write of writes) {
    byId.delete(write.message.id);
    byId.set(write.message.id, write);
  }
  return [...byId.values()];
}

/** The statements that write the messages, as parts built only when asked for (in order). */
function messageWriteParts(writes: readonly PendingWrite[]): (() => SqlStatement[])[] {
  if (!writes.length) return [];
  if (writes.length < BULK_FROM) {
    return [
      () => {
        const out: SqlStatement[] = [];
        for (const write of writes) {
          if (write.row) out.push({ query: upsertMessage, values: rowOf(write) });
          out.push(...writeMessageParts(write.message, write));
        }
        return out;
      },
    ];
  }
  const last = lastOfEach(writes);
  const parts: (() => SqlStatement[])[] = [];
  for (let i = 0; i < last.length; i += PART) parts.push(() => bulkWriteStatements(last.slice(i, i + PART)));
  return parts;
}

const samePartsAs = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((part, i) => part === b[i]);

function groupBy<T>(rows: SqlRow[], build: (row: SqlRow) => T): Map<string, T[]> {
  const out = new Map<string, T[]>();
  for (const row of rows) {
    const key = String(row.message_id);
    const list = out.get(key);
    if (list) list.push(build(row));
    else out.set(key, [build(row)]);
  }
  return out;
}

/**
 * The stored order keys of a message list, given what is known of each.
 * Positions only need to grow along the list: when the known messages still
 * stand in increasing order, new ones in front take keys below the first of
 * them and nothing else is renumbered (arrivals and removals write no
 * positions). Otherwise the list is numbered from 0 again.
 */
function orderKeys(known: readonly (CachedMessage | undefined)[]): number[] {
  const first = known.findIndex((entry) => entry !== undefined);
  const indices = () => known.map((_, i) => i);
  if (first < 0) return indices();
  let previous = -Infinity;
  for (let i = first; i < known.length; i++) {
    const entry = known[i];
    if (!entry || entry.position <= previous) return indices();
    previous = entry.position;
  }
  const base = known[first]!.position;
  return known.map((entry, i) => (i < first ? base - (first - i) : entry!.position));
}

export class SqliteMailboxStore implements MailboxStore {
  readonly kind = 'sqlite' as const;
  private readonly messages = new Map<string, CachedMessage>();
  private readonly accounts = new Map<string, string>();
  private readonly events = new Map<string, { key: string; accountId: string }>();
  private meta: string | null = null;
  // The parts `meta` was written from, while it still stands for them.
  private metaParts: readonly unknown[] | null = null;
  private provenance: Provenance | null = null;
  // The message list as last written or read, while the cache holds exactly its records.
  private lastList: readonly Message[] | null = null;
  // The same for the account and event lists.
  private lastAccounts: readonly Account[] | null = null;
  private lastEvents: readonly Event[] | null = null;
  private readonly serial = new SerialQueue();
  // What the file holds as a mailbox, while the service's write count and this handle's stand still.
  private held: Held | null = null;

  constructor(
    private readonly db: SqlDatabase = new SqlDatabase(),
    private readonly clock: () => Date = () => new Date(),
    // Messages per part of a load, about.
    private readonly loadPartRows: number = defaultLoadPartRows,
    private readonly layout: FileLayout = new FileLayout(),
  ) {}

  private ensure(): Promise<void> {
    return this.layout.ensure(this.db);
  }

  private forget(): void {
    this.lastList = null;
    this.lastAccounts = null;
    this.lastEvents = null;
    this.messages.clear();
    this.accounts.clear();
    this.events.clear();
    this.meta = null;
    this.metaParts = null;
  }

  load(): Promise<Mailbox | null> {
    return this.serial.run(() => this.loadHeldOrNow());
  }

  save(mailbox: Mailbox, options: SaveOptions = {}): Promise<void> {
    return this.serial.run(async () => {
      const held = this.held;
      this.held = null;
      const writes = this.db.writes;
      await this.saveNow(mailbox, options.prune !== false);
      // A message id twice, a message kept by a save without pruning or one taken with its account all show in the count.
      if (held && writes === held.writes + held.mine && this.messages.size === mailbox.messages.length) {
        // Whether nobody else wrote meanwhile is asked at the next load, which reads the count anyway.
        this.held = { ...held, mailbox, mine: held.mine + this.db.writes - writes };
      }
    });
  }

  /**
   * The mailbox this store last read or wrote whole, when nothing has been
   * written since (by this store or through any other handle); otherwise a full
   * load. Every sync, push and local save starts with a load: this spares
   * reading tens of thousands of rows that are already here.
   */
  private async loadHeldOrNow(): Promise<Mailbox | null> {
    await this.ensure();
    const held = this.held;
    // A store that holds nothing reads: what bounds the parts of the read is asked beside the count.
    const span = held ? null : this.messageSpan();
    const count = await this.writeCount();
    if (held && count && this.db.writes === held.writes + held.mine && this.onlyBeside(held, count, held.mine)) {
      this.held = { mailbox: held.mailbox, writes: this.db.writes, version: count.version, beside: count.beside, mine: 0 };
      return held.mailbox;
    }
    this.held = null;
    const writes = this.db.writes;
    const { mailbox, count: countBefore } = await this.loadNow(count, span);
    // Keyed by the count read before the rows: a write that ends later moves it.
    if (countBefore && this.db.writes === writes) this.held = { mailbox, writes, version: countBefore.version, beside: countBefore.beside, mine: 0 };
    return mailbox;
  }

  /**
   * The service's write count, with the tally of writes beside the mailbox taken just
   * before it (`besideBefore`) and just after it (`beside`); null where there is none.
   */
  private async writeCount(): Promise<WriteCount | null> {
    const besideBefore = this.db.besideWrites;
    const version = await this.db.version().catch(() => null);
    return version === null ? null : { version, beside: this.db.besideWrites, besideBefore };
  }

  /** Every write since `held` was this store's own (`mine` of them) or one beside the mailbox. */
  private onlyBeside(held: Pick<Held, 'version' | 'beside'>, count: { version: number; besideBefore: number }, mine: number): boolean {
    return count.version === held.version + mine + (count.besideBefore - held.beside);
  }

  forgetMessages(ids: readonly string[]): Promise<void> {
    return this.serial.run(async () => {
      await this.ensure();
      const unique = [...new Set(ids)].filter(Boolean);
      await this.db.batch(unique.flatMap(deleteMessageStatements));
      for (const id of unique) this.messages.delete(id);
      this.lastList = null;
    });
  }

  clear(): Promise<void> {
    return this.serial.run(async () => {
      await this.ensure();
      // Children first, so the accounts' foreign key never stands in the way; the
      // search entries leave with their message rows.
      const order = ['attachments', 'message_labels', 'messages', 'events', 'accounts', 'mailbox_meta', 'mailbox_snapshot'];
      await this.db.batch(order.map((table) => ({ query: `DELETE FROM ${table}`, values: [] })));
      this.forget();
      this.provenance = null;
    });
  }

  async searchMessages(query: string, options: { accountId?: string } = {}): Promise<string[]> {
    const match = ftsQuery(query);
    if (!match) return [];
    await this.ensure();
    const values: SqlValue[] = [match];
    // The index holds no texts of its own: the ids come from the message rows.
    let sql = 'SELECT m.id AS message_id FROM message_search JOIN messages AS m ON m.rowid = message_search.rowid WHERE message_search MATCH ?';
    if (options.accountId) {
      sql += ' AND m.account_id = ?';
      values.push(options.accountId);
    }
    return (await this.db.select<{ message_id: string }>(sql, values)).map((row) => row.message_id);
  }

  async loadOnly(ids: readonly string[]): Promise<Mailbox | null> {
    const wanted = [...new Set(ids)].filter((id) => id);
    if (!wanted.length) return null;
    await this.ensure();
    const metaRows = await this.db.select<{ payload: string }>('SELECT payload FROM mailbox_meta WHERE id = 1');
    if (!metaRows.length) return null;
    const meta = JSON.parse(metaRows[0].payload) as MetaRecord;
    const list = JSON.stringify(wanted);
    const rows = await this.db.select(
      'SELECT * FROM messages WHERE id IN (SELECT value FROM json_each(?1)) OR (account_id, thread_id) IN ' +
        '(SELECT account_id, thread_id FROM messages WHERE id IN (SELECT value FROM json_each(?1))) ORDER BY position, rowid',
      [list],
    );
    const found = JSON.stringify(rows.map((row) => row.id));
    const attachments = groupBy(
      await this.db.select('SELECT * FROM attachments WHERE message_id IN (SELECT value FROM json_each(?1)) ORDER BY position, rowid', [found]),
      attachmentFromRow,
    );
    const labels = groupBy(
      await this.db.select('SELECT message_id, label_id FROM message_labels WHERE message_id IN (SELECT value FROM json_each(?1)) ORDER BY rowid', [found]),
      (row) => String(row.label_id),
    );
    const messages = rows.map((row) => messageFromRow(row, attachments.get(String(row.id)) ?? [], labels.get(String(row.id)) ?? []));
    const accounts = (await this.db.select('SELECT * FROM accounts ORDER BY position, rowid')).map(accountFromRow);
    const events = (await this.db.select('SELECT * FROM events ORDER BY position, rowid')).map(eventFromRow);
    return assembleMailbox(meta, accounts, messages, events);
  }

  /**
   * Reads the mailbox. With the service's write count (`count`, read before the
   * rows), the messages come in parts and the count is asked again behind them:
   * a write that ended meanwhile may have moved rows between parts (or between
   * the messages and their labels), so the whole read is done again. `span`, when
   * asked already, bounds the parts. Answers the count the rows were read after.
   */
  private async loadNow(count: WriteCount | null, span: Promise<MessageSpan> | null = null): Promise<{ mailbox: Mailbox | null; count: WriteCount | null }> {
    await this.ensure();
    for (let attempt = 1; ; attempt++) {
      // Writes that keep coming: the last try reads the messages in one statement and takes them.
      const checked = count !== null && attempt <= partedLoadTries;
      const read = await this.readRows(checked ? (span ?? this.messageSpan()) : null);
      span = null;
      if (!read.metaRows.length) return { mailbox: await this.migrateSnapshot(read.snapshotRows), count };
      if (!count || !read.after) return { mailbox: this.adopt(read), count };
      const after = await read.after;
      if (after && this.onlyBeside(count, after, 0)) return { mailbox: this.adopt(read), count };
      count = after;
    }
  }

  /** The order keys' lowest and highest, which bound a load's parts: two looks at an index. */
  private messageSpan(): Promise<MessageSpan> {
    const span = this.db.select<MessageSpan & SqlRow>(messageSpanQuery).then((rows) => rows[0] ?? { lo: null, hi: null });
    span.catch(() => undefined);
    return span;
  }

  /** Every row of a load; with `span`, the messages in parts and the write count asked behind them. */
  private async readRows(span: Promise<MessageSpan> | null): Promise<LoadedRows> {
    // Asked together: each is a round trip to the shell, and a start waits for all of them.
    // The older snapshot comes back only where no mailbox record stands beside it.
    const rest = Promise.all([
      this.db.select<{ payload: string }>('SELECT payload FROM mailbox_meta WHERE id = 1'),
      this.db.select<{ payload: string }>('SELECT payload FROM mailbox_snapshot WHERE id = 1 AND NOT EXISTS (SELECT 1 FROM mailbox_meta WHERE id = 1)'),
      this.db.select('SELECT * FROM accounts ORDER BY position, rowid'),
      this.db.selectArrays(`SELECT ${attachmentColumns.join(', ')} FROM attachments ORDER BY position, rowid`, [], objectColumns),
      this.db.selectArrays('SELECT message_id, label_id FROM message_labels ORDER BY rowid'),
      this.db.select('SELECT * FROM events ORDER BY position, rowid'),
    ]);
    rest.catch(() => undefined);
    // Messages as lists of values, the bulk of a load: every part asked at once, so the
    // service answers the next while this page builds one.
    const queries = span ? partQueries(await span, this.loadPartRows) : [wholeMessageQuery];
    const parts = queries.map(({ query, values }) => this.db.selectArrays(query, values, objectColumns));
    parts.forEach((part) => part.catch(() => undefined));
    // Answered after the last part: any write that ended before that part was read shows in it.
    const after = span ? this.writeCount() : null;
    after?.catch(() => undefined);
    const [metaRows, snapshotRows, accountRows, attachmentRows, labelRows, eventRows] = await rest;
    const attachments = attachmentsByMessage(attachmentRows);
    const labels = labelsByMessage(labelRows);
    const positionAt = messageColumns.indexOf('position');
    const messages: Message[] = [];
    const positions: number[] = [];
    const senders = new Map<string, Person>();
    if (metaRows.length) {
      for (const part of parts) {
        for (const row of await part) {
          const id = String(row[0]);
          messages.push(messageFromValues(row, attachments.get(id) ?? [], labels.get(id) ?? [], senders));
          positions.push(Number(row[positionAt]));
        }
      }
    }
    return { metaRows, snapshotRows, accountRows, messages, positions, eventRows, after };
  }

  /** Takes what a load read as what the file holds. */
  private adopt(read: LoadedRows): Mailbox {
    const meta = JSON.parse(read.metaRows[0].payload) as MetaRecord;
    this.forget();
    const accounts = read.accountRows.map(accountFromRow);
    accounts.forEach((account, i) => this.accounts.set(account.id, JSON.stringify(accountRow(account, i))));
    const { messages, positions } = read;
    messages.forEach((message, i) => this.messages.set(message.id, { record: message, position: positions[i], accountId: message.accountId }));
    const events = read.eventRows.map(eventFromRow);
    events.forEach((event, i) => this.events.set(event.id, { key: JSON.stringify(eventRow(event, i)), accountId: event.accountId }));
    this.provenance = meta.migratedFrom ? { from: meta.migratedFrom, at: meta.migratedAt ?? '' } : null;
    this.meta = read.metaRows[0].payload;
    this.lastList = messages;
    this.lastAccounts = accounts;
    this.lastEvents = events;
    return assembleMailbox(meta, accounts, messages, events);
  }

  /**
   * Moves an older single-snapshot database into the tables, in one
   * transaction. Messages of accounts the snapshot no longer lists cannot be
   * stored (foreign key) and are left out instead of failing every start.
   */
  private async migrateSnapshot(rows: readonly { payload: string }[]): Promise<Mailbox | null> {
    if (!rows.length) return null;
    const stored = parseJsonOr<Mailbox | null>(rows[0].payload, null);
    if (!stored || typeof stored !== 'object' || !Array.isArray(stored.messages)) return null;
    const accounts = Array.isArray(stored.accounts) ? stored.accounts : [];
    const known = new Set(accounts.map((a) => a.id));
    const snapshot: Mailbox = {
      ...stored,
      accounts,
      messages: stored.messages.filter((m) => known.has(m.accountId)),
      events: Array.isArray(stored.events) ? stored.events : [],
    };
    this.provenance = { from: 'snapshot', at: this.clock().toISOString() };
    try {
      await this.writeAll(snapshot, false);
    } catch (error) {
      this.forget();
      this.provenance = null;
      throw error;
    }
    return snapshot;
  }

  private async saveNow(mailbox: Mailbox, prune: boolean): Promise<void> {
    await this.ensure();
    await this.writeAll(mailbox, prune);
  }

  private async writeAll(mailbox: Mailbox, prune: boolean): Promise<void> {
    const statements: SqlStatement[] = [];
    // Cache changes are staged and applied only once the transaction held.
    const staged: (() => void)[] = [];

    // Accounts, unless the list is the very one the cache holds.
    const sameAccounts = mailbox.accounts === this.lastAccounts;
    const accountIds = new Set<string>();
    if (!sameAccounts)
      mailbox.accounts.forEach((account: Account, i) => {
        accountIds.add(account.id);
        const row = accountRow(account, i);
        const key = JSON.stringify(row);
        if (this.accounts.get(account.id) === key) return;
        statements.push({ query: upsertAccount, values: row });
        staged.push(() => this.accounts.set(account.id, key));
      });

    // Messages: the very same record at the same place is skipped unseen;
    // a record that only moved gets its position alone.
    const list = mailbox.messages;
    // A change the model noted holds the last list's ids in the same places: nothing to prune either way.
    const replaced = this.lastList ? notedReplacements(this.lastList, list) : null;
    const noted = replaced && this.replacedPlan(list, this.lastList!, replaced);
    const plan = noted || this.narrowPlan(list, prune) || this.fullPlan(list, prune);
    const moved: Record<string, number> = {};
    let movedAny = false;
    const writes: PendingWrite[] = [];
    for (let k = 0; k < plan.indices.length; k++) {
      const message = list[plan.indices[k]];
      const position = plan.keys[k];
      const cached = this.messages.get(message.id);
      if (cached && cached.record === message) {
        if (cached.position === position) continue;
        moved[message.id] = position;
        movedAny = true;
        staged.push(() => {
          cached.position = position;
        });
        continue;
      }
      if (!cached) {
        // A message not stored yet: every part is written; its keys wait until it changes.
        writes.push({ message, row: 'new', position, labels: true, attachments: true });
        staged.push(() => this.messages.set(message.id, { record: message, position, accountId: message.accountId }));
        continue;
      }
      const keys = messageKeys(message);
      const before = fill(cached);
      const rowChanged = before.row !== keys.rowKey;
      if (rowChanged) {
        keys.row[keys.row.length - 1] = position;
      } else if (before.position !== position) {
        moved[message.id] = position;
        movedAny = true;
      }
      writes.push({
        message,
        row: rowChanged ? keys.row : null,
        position,
        labels: before.labels !== keys.labels,
        attachments: before.attachments !== keys.attachments,
      });
      const entry: CachedMessage = {
        record: message,
        position,
        accountId: message.accountId,
        row: keys.rowKey,
        labels: keys.labels,
        attachments: keys.attachments,
      };
      staged.push(() => this.messages.set(message.id, entry));
    }
    // Written in parts when many: accounts before the first, the rest after the last.
    const messageParts = messageWriteParts(writes);
    const head = statements.splice(0);
    for (const id of plan.removed) {
      statements.push(...deleteMessageStatements(id));
      staged.push(() => this.messages.delete(id));
    }
    if (movedAny) {
      statements.push({
        query: 'UPDATE messages SET position = CAST(j.value AS INTEGER) FROM json_each(?1) AS j WHERE messages.id = j.key',
        values: [JSON.stringify(moved)],
      });
    }
    // The next save compares against this list, unless the cache may now hold more than it.
    let accountGone = false;

    // Events, unless the list is the very one the cache holds.
    if (mailbox.events !== this.lastEvents) this.eventStatements(mailbox.events, statements, staged);

    // Accounts that are gone take all their mail and events with them,
    // including rows another window wrote.
    for (const id of sameAccounts ? [] : this.accounts.keys()) {
      if (accountIds.has(id)) continue;
      const inAccount = '(SELECT id FROM messages WHERE account_id = ?1)';
      statements.push(
        { query: `DELETE FROM attachments WHERE message_id IN ${inAccount}`, values: [id] },
        { query: `DELETE FROM message_labels WHERE message_id IN ${inAccount}`, values: [id] },
        { query: 'DELETE FROM messages WHERE account_id = ?1', values: [id] },
        { query: 'DELETE FROM events WHERE account_id = ?1', values: [id] },
        { query: 'DELETE FROM accounts WHERE id = ?1', values: [id] },
      );
      accountGone = true;
      staged.push(() => {
        this.accounts.delete(id);
        for (const [messageId, cached] of this.messages) if (cached.accountId === id) this.messages.delete(messageId);
        for (const [eventId, cached] of this.events) if (cached.accountId === id) this.events.delete(eventId);
      });
    }

    // Meta record: written out again only when one of its parts is another object than last time.
    const metaRecord = metaOf(mailbox);
    const metaParts = [...Object.values(metaRecord), this.provenance];
    if (!this.metaParts || !samePartsAs(this.metaParts, metaParts)) {
      const meta = JSON.stringify({
        ...metaRecord,
        ...(this.provenance ? { migratedFrom: this.provenance.from, migratedAt: this.provenance.at } : {}),
      });
      if (meta !== this.meta) {
        statements.push({ query: upsertMeta, values: [meta, this.clock().toISOString()] });
      }
      staged.push(() => {
        this.meta = meta;
        this.metaParts = metaParts;
      });
    }

    // After a noted change the cache holds exactly the list's records, pruned or not.
    const next = (prune || noted) && !accountGone ? list : null;
    staged.push(() => {
      this.lastAccounts = mailbox.accounts;
      // Events of an account that went are gone from the cache, whatever the list says.
      this.lastEvents = accountGone ? null : mailbox.events;
    });
    if (!head.length && !messageParts.length && !statements.length) {
      for (const apply of staged) apply();
      this.lastList = next;
      return;
    }
    const parts =
      messageParts.length > 1
        ? messageParts.map((part, i) => (i === 0 ? () => [...head, ...part()] : i === messageParts.length - 1 ? () => [...part(), ...statements] : part))
        : [() => [...head, ...(messageParts[0]?.() ?? []), ...statements]];
    // One transaction: a failure leaves the file, and so the cache, as they were.
    await this.db.batchInParts(parts);
    for (const apply of staged) apply();
    this.lastList = next;
  }

  private eventStatements(events: readonly Event[], statements: SqlStatement[], staged: (() => void)[]): void {
    const eventIds = new Set<string>();
    events.forEach((event, i) => {
      eventIds.add(event.id);
      const row = eventRow(event, i);
      const key = JSON.stringify(row);
      if (this.events.get(event.id)?.key === key) return;
      statements.push({ query: upsertEvent, values: row });
      staged.push(() => this.events.set(event.id, { key, accountId: event.accountId }));
    });
    for (const id of this.events.keys()) {
      if (eventIds.has(id)) continue;
      statements.push({ query: 'DELETE FROM events WHERE id = ?', values: [id] });
      staged.push(() => this.events.delete(id));
    }
  }

  /** Every message of the list, numbered as `orderKeys` says; the stored ones it lacks are removed. */
  private fullPlan(list: readonly Message[], prune: boolean): MessagePlan {
    const known: (CachedMessage | undefined)[] = new Array(list.length);
    let hits = 0;
    for (let i = 0; i < list.length; i++) {
      known[i] = this.messages.get(list[i].id);
      if (known[i]) hits++;
    }
    const removed: string[] = [];
    // Messages that vanished (only looked for when some known one is missing).
    if (prune && hits < this.messages.size) {
      const present = new Set(list.map((m) => m.id));
      for (const id of this.messages.keys()) if (!present.has(id)) removed.push(id);
    }
    return { indices: list.map((_, i) => i), keys: orderKeys(known), removed };
  }

  /**
   * The records at `at` of a list the model noted as the last one with those records replaced
   * in place (same ids in the same places), so nothing else is looked at; null when the cache lacks one.
   */
  private replacedPlan(list: readonly Message[], last: readonly Message[], at: readonly number[]): MessagePlan | null {
    if (list.length !== last.length) return null;
    const keys: number[] = [];
    for (const i of at) {
      const cached = this.messages.get(list[i].id);
      if (!cached || last[i].id !== list[i].id) return null;
      keys.push(cached.position);
    }
    return { indices: at, keys, removed: [] };
  }

  /**
   * Only the stretch of the list that differs from the last one written: the
   * records before and after it are the very same objects in the same places,
   * so their rows and positions stand. Null when the stretch cannot keep the
   * stored order without renumbering (the full plan does that).
   */
  private narrowPlan(list: readonly Message[], prune: boolean): MessagePlan | null {
    const last = this.lastList;
    if (!last || !prune) return null;
    const limit = Math.min(list.length, last.length);
    let head = 0;
    while (head < limit && list[head] === last[head]) head++;
    let tail = 0;
    while (tail < limit - head && list[list.length - 1 - tail] === last[last.length - 1 - tail]) tail++;
    const to = list.length - tail;
    const low = head > 0 ? this.messages.get(list[head - 1].id)?.position : -Infinity;
    const high = tail > 0 ? this.messages.get(list[to].id)?.position : Infinity;
    if (low === undefined || high === undefined) return null;

    const indices: number[] = [];
    const known: (CachedMessage | undefined)[] = [];
    for (let i = head; i < to; i++) {
      indices.push(i);
      known.push(this.messages.get(list[i].id));
    }
    const first = known.findIndex((entry) => entry !== undefined);
    // New records may only come in front of the whole list; elsewhere the list is renumbered.
    if (first !== 0 && indices.length > 0 && head > 0) return null;
    const keys: number[] = new Array(indices.length);
    let previous = low;
    for (let k = first < 0 ? known.length : first; k < known.length; k++) {
      const entry = known[k];
      if (!entry || entry.position <= previous || entry.position >= high) return null;
      keys[k] = previous = entry.position;
    }
    const base = first >= 0 ? known[first]!.position : Number.isFinite(high) ? high : indices.length;
    const fresh = first >= 0 ? first : indices.length;
    for (let k = 0; k < fresh; k++) keys[k] = base - (fresh - k);

    const removed: string[] = [];
    if (last.length - tail > head) {
      const present = new Set<string>();
      for (let i = head; i < to; i++) present.add(list[i].id);
      for (let j = head; j < last.length - tail; j++) if (!present.has(last[j].id) && this.messages.has(last[j].id)) removed.push(last[j].id);
    }
    return { indices, keys, removed };
  }
}
