import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { moveToFolder, setReadState } from '../model/operations';
import { message } from '../model/testkit';
import type { Mailbox } from '../model/types';
import { SqlDatabase, type SqlService } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { SqliteQueueStore } from './sqliteQueueStore';
import { betterSqliteService, type RecordingService } from './testing/betterSqlite';
import { richMailbox } from './testing/richMailbox';

let folder: string;
let service: RecordingService;
const clock = () => new Date('2026-04-01T00:00:00.000Z');
const open = (s: SqlService = service) => new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', s), clock);

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), 'pelmora-db-'));
  service = betterSqliteService(folder);
});

afterEach(() => {
  service.close();
  rmSync(folder, { recursive: true, force: true });
});

function writesDuring(action: () => Promise<unknown>): Promise<string[]> {
  const before = service.writes().length;
  return action().then(() => service.writes().slice(before));
}

describe('save and load', () => {
  it('gives nothing for an empty database, then the saved mailbox deep-equal and in order', async () => {
    const store = open();
    expect(await store.load()).toBeNull();
    const mailbox = richMailbox();
    await store.save(mailbox);
    expect(await open().load()).toEqual(mailbox);
  });

  it('writes nothing for a second save of the same mailbox, also after a load', async () => {
    const store = open();
    const mailbox = richMailbox();
    await store.save(mailbox);
    expect(await writesDuring(() => store.save(mailbox))).toEqual([]);
    const other = open();
    const loaded = (await other.load())!;
    expect(await writesDuring(() => other.save(loaded))).toEqual([]);
    expect(await writesDuring(() => other.save({ ...loaded, messages: [...loaded.messages] }))).toEqual([]);
  });

  it('writes one statement for a one-flag change', async () => {
    const store = open();
    const mailbox = richMailbox();
    await store.save(mailbox);
    const read = setReadState(mailbox, ['m-3']);
    const writes = await writesDuring(() => store.save(read));
    expect(writes.length).toBeLessThanOrEqual(10);
    expect(writes).toHaveLength(1);
    expect((await open().load())!.messages[2].unread).toBe(false);
  });

  it('writes only the new rows when mail arrives at the front, and positions alone when mail is put between', async () => {
    const store = open();
    const mailbox = richMailbox();
    await store.save(mailbox);
    const arrived = { ...mailbox, messages: [message('new-1'), message('new-2'), ...mailbox.messages] };
    let writes = await writesDuring(() => store.save(arrived));
    expect(writes.filter((q) => q.startsWith('UPDATE messages SET position'))).toHaveLength(0);
    expect(writes.filter((q) => q.startsWith('INSERT INTO messages'))).toHaveLength(2);
    expect(writes.length).toBeLessThanOrEqual(2 * 7);
    expect((await open().load())!.messages.map((m) => m.id)).toEqual(arrived.messages.map((m) => m.id));
    // A removal in the middle moves nothing either.
    const fewer = { ...arrived, messages: arrived.messages.filter((m) => m.id !== 'new-2') };
    writes = await writesDuring(() => store.save(fewer));
    expect(writes.some((q) => q.startsWith('UPDATE messages SET position'))).toBe(false);
    // A message put between others renumbers with one statement.
    const between = { ...fewer, messages: [fewer.messages[0], message('mid'), ...fewer.messages.slice(1)] };
    writes = await writesDuring(() => store.save(between));
    expect(writes.filter((q) => q.startsWith('UPDATE messages SET position'))).toHaveLength(1);
    expect(writes.filter((q) => q.startsWith('INSERT INTO messages'))).toHaveLength(1);
    const other = open();
    const loaded = (await other.load())!;
    expect(loaded.messages.map((m) => m.id)).toEqual(between.messages.map((m) => m.id));
    expect(await writesDuring(() => other.save(loaded))).toEqual([]);
  });

  it('keeps the attachments of two messages sharing an attachment id', async () => {
    const store = open();
    const mailbox = richMailbox();
    await store.save(mailbox);
    const loaded = (await open().load())!;
    expect(loaded.messages[0].attachments.map((a) => a.id)).toEqual(['att-shared', 'att-2']);
    expect(loaded.messages[1].attachments.map((a) => a.id)).toEqual(['att-shared']);
    // Dropping it from one message leaves the other's row.
    const without = { ...mailbox, messages: mailbox.messages.map((m, i) => (i === 1 ? { ...m, attachments: [] } : m)) };
    await store.save(without);
    const again = (await open().load())!;
    expect(again.messages[0].attachments).toHaveLength(2);
    expect(again.messages[1].attachments).toEqual([]);
  });

  it('reads a stored mailbox in one round of calls to the service, after the write count', async () => {
    await open().save(richMailbox());
    // Each call answers a tick later; the calls asked before any answer make one round.
    const rounds: string[][] = [];
    let round: string[] | null = null;
    const delayed = <T>(name: string, call: () => Promise<T>): Promise<T> => {
      if (!round) {
        round = [];
        rounds.push(round);
        setTimeout(() => (round = null));
      }
      round.push(name);
      return new Promise((resolve) => setTimeout(resolve)).then(call);
    };
    const ticking: SqlService = {
      load: (db) => delayed('load', () => service.load(db)),
      execute: (db, q, v) => delayed('execute', () => service.execute(db, q, v)),
      batch: (db, s) => delayed('batch', () => service.batch(db, s)),
      select: (db, q, v) => delayed(q.split(' ').slice(0, 4).join(' '), () => service.select(db, q, v)),
      selectArrays: (db, q, v, o) => delayed(q.split(' ').slice(0, 4).join(' '), () => service.selectArrays!(db, q, v, o)),
      version: (db) => delayed('version', () => service.version!(db)),
    };
    expect(await open(ticking).load()).toEqual(richMailbox());
    const afterOpening = rounds.slice(rounds.findIndex((r) => r.includes('version')));
    // The span of the order keys, which bounds the parts of the messages, beside the count.
    expect([...afterOpening[0]].sort()).toEqual(['SELECT (SELECT min(position) FROM', 'version']);
    // Every row and the count again behind them, to tell whether a write came between.
    expect(afterOpening[1].length).toBeGreaterThanOrEqual(7);
    expect(afterOpening[1].at(-1)).toBe('version');
    expect(afterOpening).toHaveLength(2);
  });

  it('serves deletes by message id from an index', () => {
    return open()
      .load()
      .then(() => {
        const plan = service.raw().prepare('EXPLAIN QUERY PLAN DELETE FROM attachments WHERE message_id = ?').all('x') as { detail: string }[];
        expect(plan.map((p) => p.detail).join(' ')).toMatch(/USING .*INDEX/);
      });
  });
});

describe('failures and overlap', () => {
  it('leaves the database as it was when a save fails, and a later save still works', async () => {
    const mailbox = richMailbox();
    await open().save(mailbox);
    const failing = betterSqliteService(folder, { failOn: /^INSERT INTO mailbox_meta/ });
    const store = open(failing);
    await store.load();
    const changed = { ...setReadState(mailbox, ['m-3']), labels: [] };
    await expect(store.save(changed)).rejects.toMatch(/forced failure/);
    failing.close();
    expect(await open().load()).toEqual(mailbox);
  });

  it('refuses a message whose account is missing without writing anything', async () => {
    const store = open();
    const mailbox = richMailbox();
    await expect(store.save({ ...mailbox, accounts: [mailbox.accounts[0]] })).rejects.toMatch(/FOREIGN KEY/);
    expect(await open().load()).toBeNull();
  });

  it('runs overlapping saves one after the other', async () => {
    let running = 0;
    let most = 0;
    const slow: SqlService = {
      ...service,
      batch: async (db, statements) => {
        running++;
        most = Math.max(most, running);
        await new Promise((r) => setTimeout(r, 5));
        try {
          return await service.batch(db, statements);
        } finally {
          running--;
        }
      },
    };
    const store = open(slow);
    const mailbox = richMailbox();
    const older = { ...mailbox, messages: mailbox.messages.slice(1) };
    await store.save(older);
    const newer = mailbox;
    await Promise.all([store.save(newer), store.forgetMessages(['nope']), store.save(setReadState(newer, ['m-3']))]);
    expect(most).toBe(1);
    expect((await open().load())!.messages.map((m) => m.id)).toEqual(newer.messages.map((m) => m.id));
  });
});

describe('pruning, forgetting and clearing', () => {
  it('keeps a row on a save without prune and forgets it on request', async () => {
    const store = open();
    const mailbox = richMailbox();
    await store.save(mailbox);
    const fewer = { ...mailbox, messages: mailbox.messages.slice(1) };
    await store.save(fewer, { prune: false });
    expect((await open().load())!.messages).toHaveLength(3);
    await store.forgetMessages([mailbox.messages[0].id]);
    const db = service.raw();
    expect(db.prepare('SELECT count(*) AS n FROM attachments WHERE message_id = ?').get(mailbox.messages[0].id)).toEqual({ n: 0 });
    expect(db.prepare('SELECT count(*) AS n FROM message_labels').get()).toEqual({ n: 0 });
    expect(await store.searchMessages('segundo')).toEqual([]);
    expect((await open().load())!.messages).toHaveLength(2);
  });

  it('removes an account with all its rows, also those another window wrote', async () => {
    const mailbox = richMailbox();
    const mine = open();
    await mine.save(mailbox);
    const other = open();
    await other.load();
    await other.save({ ...mailbox, messages: [message('other-window', { accountId: 'acc-2' }), ...mailbox.messages] });
    await mine.save({
      ...mailbox,
      accounts: [mailbox.accounts[0]],
      messages: mailbox.messages.filter((m) => m.accountId !== 'acc-2'),
      events: mailbox.events.slice(0, 1),
    });
    const left = (await open().load())!;
    expect(left.accounts.map((a) => a.id)).toEqual(['acc-1']);
    expect(left.messages.map((m) => m.accountId)).toEqual(['acc-1', 'acc-1']);
    expect(left.events.map((e) => e.id)).toEqual(['ev-1']);
  });

  it('clears the mailbox and keeps the pending operations', async () => {
    const db = new SqlDatabase('sqlite:pelmora.db', service);
    const queue = new SqliteQueueStore(db, clock);
    await queue.save([{ kind: 'drop', id: 'x' }]);
    const store = open();
    await store.save(richMailbox());
    await store.clear();
    expect(await open().load()).toBeNull();
    expect(await queue.load()).toEqual([{ kind: 'drop', id: 'x' }]);
    // A save after clearing writes everything again.
    await store.save(richMailbox());
    expect(await open().load()).toEqual(richMailbox());
  });

  it('loads only the named messages with their threads', async () => {
    const mailbox = richMailbox();
    const threaded = { ...mailbox, messages: [...mailbox.messages, message('m-4', { accountId: 'acc-2', threadId: mailbox.messages[2].threadId })] };
    const store = open();
    expect(await store.loadOnly(['m-3'])).toBeNull();
    await store.save(threaded);
    const only = (await open().loadOnly(['m-3']))!;
    expect(only.messages.map((m) => m.id)).toEqual(['m-3', 'm-4']);
    expect(only.accounts).toHaveLength(2);
    expect(only.events).toHaveLength(2);
    expect(await open().loadOnly([])).toBeNull();
  });
});

describe('full-text search', () => {
  it('finds prefixes of every word, ignoring case and accents, within an account', async () => {
    const store = open();
    const mailbox: Mailbox = {
      ...richMailbox(),
      messages: [
        message('a', { subject: 'Reunión 2026 del comité' }),
        message('b', { subject: 'reunion', accountId: 'acc-2' }),
        message('c', { subject: 'otra cosa', attachments: [{ id: 'x', name: 'Presupuesto.pdf', mime: 'a', size: 1, kind: 'pdf' }] }),
      ],
    };
    await store.save(mailbox);
    expect(await store.searchMessages('REUNION 202!')).toEqual(['a']);
    expect((await store.searchMessages('reu')).sort()).toEqual(['a', 'b']);
    expect(await store.searchMessages('reu', { accountId: 'acc-2' })).toEqual(['b']);
    expect(await store.searchMessages('presupuesto')).toEqual(['c']);
    expect(await store.searchMessages('!!! ?')).toEqual([]);
    expect(await store.searchMessages('"AND" OR NOT(')).toEqual([]);
  });
});

describe('the search index follows the rows', () => {
  const withAttachment = (name: string) => [{ id: 'att', name, mime: 'application/pdf', size: 1, kind: 'pdf' as const }];
  const base = (): Mailbox => ({
    ...richMailbox(),
    messages: [
      message('s-1', { subject: 'Presupuesto anual', body: ['La propuesta va adjunta'], attachments: withAttachment('tarifas.pdf') }),
      message('s-2', { subject: 'Viaje a Lisboa', accountId: 'acc-2' }),
    ],
  });
  const change = (mailbox: Mailbox, id: string, fields: Partial<Mailbox['messages'][number]>): Mailbox => ({
    ...mailbox,
    messages: mailbox.messages.map((m) => (m.id === id ? { ...m, ...fields } : m)),
  });

  it.each<[string, (m: Mailbox) => Mailbox, [string, string[]][]]>([
    [
      'a new subject',
      (m) => change(m, 's-1', { subject: 'Factura pendiente' }),
      [
        ['presupuesto', []],
        ['factura', ['s-1']],
        ['propuesta', ['s-1']],
      ],
    ],
    [
      'a new body',
      (m) => change(m, 's-1', { body: ['Nada que ver'] }),
      [
        ['propuesta', []],
        ['nada', ['s-1']],
        ['presupuesto', ['s-1']],
      ],
    ],
    [
      'a renamed attachment',
      (m) => change(m, 's-1', { attachments: withAttachment('precios.pdf') }),
      [
        ['tarifas', []],
        ['precios', ['s-1']],
      ],
    ],
    [
      'a flag alone',
      (m) => setReadState(m, ['s-1'], false),
      [
        ['presupuesto', ['s-1']],
        ['tarifas', ['s-1']],
      ],
    ],
    [
      'a removed message',
      (m) => ({ ...m, messages: m.messages.slice(1) }),
      [
        ['presupuesto', []],
        ['lisboa', ['s-2']],
      ],
    ],
    [
      'a removed account',
      (m) => ({ ...m, accounts: m.accounts.slice(0, 1), messages: m.messages.slice(0, 1) }),
      [
        ['lisboa', []],
        ['tarifas', ['s-1']],
      ],
    ],
  ])('after %s', async (_name, edit, expected) => {
    const store = open();
    const first = base();
    await store.save(first);
    await store.save(edit(first));
    for (const [query, ids] of expected) expect(await store.searchMessages(query)).toEqual(ids);
    const entries = service.raw().prepare('SELECT count(*) AS n FROM message_search_docsize').get();
    expect(entries).toEqual({ n: edit(first).messages.length });
  });

  it('stays in step when another window rewrites a row this store never read, and after clearing', async () => {
    await open().save(base());
    const other = open();
    await other.save(change(base(), 's-2', { subject: 'Viaje a Oporto' }));
    expect(await other.searchMessages('lisboa')).toEqual([]);
    expect(await other.searchMessages('oporto')).toEqual(['s-2']);
    await other.clear();
    expect(await other.searchMessages('presupuesto')).toEqual([]);
    await other.save(base());
    expect(await other.searchMessages('lisboa')).toEqual(['s-2']);
  });

  it('keeps no second copy of the texts', async () => {
    await open().save(base());
    const tables = service.raw().prepare("SELECT name FROM sqlite_master WHERE name LIKE 'message_search%' ORDER BY name").all();
    expect(tables.map((t) => (t as { name: string }).name)).not.toContain('message_search_content');
  });
});

describe('queue store', () => {
  it('saves with one statement and removes the row for an empty queue', async () => {
    const queue = new SqliteQueueStore(new SqlDatabase('sqlite:pelmora.db', service), clock);
    expect(await queue.load()).toEqual([]);
    const ops = [
      { kind: 'drop' as const, id: 'a' },
      { kind: 'drop' as const, id: 'b' },
    ];
    expect(await writesDuring(() => queue.save(ops))).toHaveLength(1);
    expect(await queue.load()).toEqual(ops);
    await queue.save([ops[0]]);
    expect(await queue.load()).toEqual([ops[0]]);
    await queue.save([]);
    expect(service.raw().prepare('SELECT count(*) AS n FROM sync_queue').get()).toEqual({ n: 0 });
    service.raw().prepare("INSERT INTO sync_queue (id, payload, updated_at) VALUES (1, '{broken', 'x')").run();
    expect(await queue.load()).toEqual([]);
  });
});

describe('a failed migration', () => {
  it('keeps failing the same way', async () => {
    let calls = 0;
    const broken: SqlService = {
      ...service,
      batch: async () => {
        calls++;
        throw 'disk I/O error';
      },
    };
    const store = open(broken);
    await expect(store.load()).rejects.toBe('disk I/O error');
    await expect(store.save(richMailbox())).rejects.toBe('disk I/O error');
    expect(calls).toBe(1);
  });
});

describe('moves keep rows in step', () => {
  it('writes the new folder and reads it back', async () => {
    const store = open();
    const mailbox = richMailbox();
    await store.save(mailbox);
    const trashed = moveToFolder(mailbox, ['m-3'], 'trash', clock());
    await store.save(trashed);
    expect(await open().load()).toEqual(trashed);
  });
});
