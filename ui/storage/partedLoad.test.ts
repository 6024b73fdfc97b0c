// A load that reads the messages in parts gives the mailbox one statement would,
// whatever the order keys, and a write that lands between two parts is never
// taken half: the load reads again. Runs in process and, where PELMORA_SQL_BRIDGE
// names it, on the shell's own SQL service.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setReadState } from '../model/operations';
import { message } from '../model/testkit';
import type { Mailbox } from '../model/types';
import { messageSpanQuery, partQueries } from './partedLoad';
import { SqlDatabase, type SqlService } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { betterSqliteService } from './testing/betterSqlite';
import { richMailbox } from './testing/richMailbox';
import { stdioBridgeService } from './testing/stdioBridge';

const program = process.env.PELMORA_SQL_BRIDGE;
const partRows = 4;

function mailboxOf(count: number): Mailbox {
  const base = richMailbox();
  const crowd = Array.from({ length: count }, (_, i) =>
    message(`p-${i}`, {
      accountId: i % 2 ? 'acc-1' : base.messages[0].accountId,
      subject: `asunto ${i}`,
      body: [`cuerpo ${i}`, 'segundo párrafo'],
      labels: i % 3 ? [] : ['lab-urgent'],
      attachments: i % 4 ? [] : [{ id: `att-${i}`, name: `anexo${i}.pdf`, mime: 'application/pdf', size: 100 + i, kind: 'pdf' }],
    }),
  );
  return { ...base, messages: [...crowd, ...base.messages] };
}

describe('the parts of a load', () => {
  it.each<[string, { lo: number | null; hi: number | null }, number]>([
    ['no messages', { lo: null, hi: null }, 1],
    ['one key', { lo: 3, hi: 3 }, 1],
    ['fewer keys than a part', { lo: 0, hi: 3 }, 1],
    ['keys from zero', { lo: 0, hi: 9 }, 3],
    ['keys below zero', { lo: -7, hi: 2 }, 3],
    ['keys far apart', { lo: -1e9, hi: 1e9 }, 40],
  ])('cover every key once: %s', (_name, span, parts) => {
    const queries = partQueries(span, partRows);
    expect(queries).toHaveLength(parts);
    // Each key, in or out of the span, falls in exactly one part.
    const inPart = (key: number, { query, values }: { query: string; values: unknown[] }) => {
      const [a, b] = values as number[];
      if (!values.length) return true;
      if (query.includes('position >= ? AND')) return key >= a && key < b;
      return query.includes('position >= ?') ? key >= a : key < a;
    };
    const keys = [-2e9, -1e9 - 0.5, (span.lo ?? 0) - 1, span.lo ?? 0, 0, 1, 2, 2.5, 3, span.hi ?? 0, (span.hi ?? 0) + 1, 1e9, 3e9];
    for (const key of keys) expect(queries.filter((q) => inPart(key, q))).toHaveLength(1);
  });
});

describe.each([
  ['in process', false],
  ['on the real SQL service', true],
])('a load in parts, %s', (_name, real) => {
  let home: string;
  let service: SqlService & { close(): unknown };
  const open = (s: SqlService = service, rows = partRows) => new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', s), undefined, rows);

  beforeEach(() => {
    home = mkdtempSync(join(tmpdir(), 'pelmora-parted-'));
    service = real ? stdioBridgeService(program!, home) : betterSqliteService(home);
  });

  afterEach(async () => {
    await service.close();
    rmSync(home, { recursive: true, force: true });
  });

  const skip = real && !program;

  it.skipIf(skip)('reads what one statement reads, whatever the stored order keys', async () => {
    const mailbox = mailboxOf(30);
    await open().save(mailbox);
    expect(await open().load()).toEqual(mailbox);
    // Keys repeated, gone below zero and far apart, as saves without pruning and many arrivals leave them.
    const db = new SqlDatabase('sqlite:pelmora.db', service);
    await db.execute('UPDATE messages SET position = (rowid % 7) * 1000 - 3000');
    const whole = await open(service, 1e9).load();
    const parted = await open().load();
    expect(parted).toEqual(whole);
    expect(new Set(parted!.messages.map((m) => m.id)).size).toBe(mailbox.messages.length);
  });

  // Each write lands after the load's first part was answered and before its second.
  it.skipIf(skip).each<[string, (m: Mailbox) => Mailbox]>([
    ['an arrival in front', (m) => ({ ...m, messages: [message('llegada', { subject: 'nueva' }), ...m.messages] })],
    ['the last message moved to the front', (m) => ({ ...m, messages: [m.messages.at(-1)!, ...m.messages.slice(0, -1)] })],
    ['a message removed', (m) => ({ ...m, messages: m.messages.filter((_, i) => i !== 1) })],
    ['a flag in a later part', (m) => setReadState(m, [m.messages[20].id], m.messages[20].unread)],
  ])('never takes half of a write that lands between parts: %s', async (_name, change) => {
    const mailbox = mailboxOf(30);
    // The writer knows what the file holds, as every store that saves does.
    const writer = open();
    await writer.save(mailbox);
    const changed = change(mailbox);
    expect(changed).not.toEqual(mailbox);
    // Every call of the loading store goes to the service in order, the write before the second part.
    let gate: Promise<unknown> = Promise.resolve();
    let parts = 0;
    let spans = 0;
    const through =
      <A extends unknown[], R>(call: (...args: A) => Promise<R>) =>
      (...args: A): Promise<R> =>
        (gate = gate.then(() => call(...args))) as Promise<R>;
    const selectArrays = service.selectArrays!.bind(service);
    const gated: SqlService = {
      load: through(service.load.bind(service)),
      execute: through(service.execute.bind(service)),
      batch: through(service.batch.bind(service)),
      version: through(service.version!.bind(service)),
      select: through((db: string, query: string, values) => {
        if (query === messageSpanQuery) spans++;
        return service.select(db, query, values);
      }),
      selectArrays: (db, query, values, objects) => {
        if (query.includes('WHERE position') && ++parts === 2) gate = gate.then(() => writer.save(changed));
        return through(selectArrays)(db, query, values, objects);
      },
    };
    const loaded = await open(gated).load();
    expect(parts).toBeGreaterThan(8);
    // The first read was not taken: the parts were asked again, around the write.
    expect(spans).toBe(2);
    expect(loaded).toEqual(changed);
    expect(await open().load()).toEqual(changed);
  });
});
