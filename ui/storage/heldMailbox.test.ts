import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setReadState } from '../model/operations';
import { message } from '../model/testkit';
import type { Mailbox } from '../model/types';
import { messageSpanQuery } from './partedLoad';
import { SqlDatabase, type SqlService } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { SqliteQueueStore } from './sqliteQueueStore';
import { betterSqliteService, type RecordingService } from './testing/betterSqlite';
import { richMailbox } from './testing/richMailbox';
import { stdioBridgeService } from './testing/stdioBridge';

let folder: string;
let service: RecordingService;
const open = (s: SqlService = service) => new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', s));
// Reads of message rows; the look at the order keys' span reads none.
const messageReads = () =>
  service.log.filter((entry) => entry.kind === 'select' && /FROM messages\b/.test(entry.query) && entry.query !== messageSpanQuery).length;

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), 'pelmora-held-'));
  service = betterSqliteService(folder);
});

afterEach(() => {
  service.close();
  rmSync(folder, { recursive: true, force: true });
});

/** A store that has saved `mailbox` after a full load, so it holds it. */
async function holding(mailbox: Mailbox): Promise<SqliteMailboxStore> {
  await open().save(mailbox);
  const store = open();
  await store.load();
  return store;
}

describe('a load when nothing was written since', () => {
  it('answers the mailbox last loaded or saved without reading the rows again', async () => {
    const mailbox = richMailbox();
    const store = await holding(mailbox);
    const first = await store.load();
    const reads = messageReads();
    expect(await store.load()).toBe(first);
    const read = setReadState(first!, [first!.messages[0].id]);
    await store.save(read);
    expect(await store.load()).toBe(read);
    expect(messageReads()).toBe(reads);
    expect(await open().load()).toEqual(read);
  });

  // Each change gives the mailbox the file now holds, null for none, or undefined where only a fresh store can tell.
  it.each<[string, (store: SqliteMailboxStore, mailbox: Mailbox) => Promise<Mailbox | null | undefined>]>([
    [
      'another store wrote',
      async (_store, mailbox) => {
        const next = { ...mailbox, messages: [message('elsewhere'), ...mailbox.messages] };
        await open().save(next);
        return next;
      },
    ],
    [
      'a row was changed behind the store',
      async (_store, mailbox) => {
        service.raw().prepare("UPDATE messages SET subject = 'cambiado' WHERE id = ?").run(mailbox.messages[1].id);
        return { ...mailbox, messages: mailbox.messages.map((m, i) => (i === 1 ? { ...m, subject: 'cambiado' } : m)) };
      },
    ],
    [
      'a save without pruning kept a message the mailbox lacks',
      async (store, mailbox) => {
        await store.save({ ...mailbox, messages: mailbox.messages.slice(1) }, { prune: false });
        return mailbox;
      },
    ],
    [
      'messages were forgotten',
      async (store, mailbox) => {
        await store.forgetMessages([mailbox.messages[2].id]);
        return { ...mailbox, messages: mailbox.messages.slice(0, 2) };
      },
    ],
    [
      'a saved list held one message twice',
      async (store, mailbox) => {
        await store.save({ ...mailbox, messages: [...mailbox.messages, mailbox.messages[0]] });
        return undefined;
      },
    ],
    [
      'the database was cleared',
      async (store) => {
        await store.clear();
        return null;
      },
    ],
  ])('reads the rows again when %s', async (_name, change) => {
    const mailbox = richMailbox();
    const store = await holding(mailbox);
    const expected = await change(store, mailbox);
    const reads = messageReads();
    const loaded = await store.load();
    if (expected === null) {
      expect(loaded).toBeNull();
      return;
    }
    expect(messageReads()).toBe(reads + 1);
    if (expected) expect(loaded).toEqual(expected);
    expect(loaded!.messages.length).toBe((expected ?? mailbox).messages.length);
    expect(loaded).toEqual(await open().load());
  });

  it('answers it after the pending operations were written, not after a write through any other handle', async () => {
    const mailbox = richMailbox();
    const store = await holding(mailbox);
    const first = await store.load();
    const queue = new SqliteQueueStore(new SqlDatabase('sqlite:pelmora.db', service));
    await queue.save([{ kind: 'drop', id: 'x' }]);
    await queue.save([]);
    expect(await store.load()).toBe(first);
    const read = setReadState(first!, [first!.messages[1].id]);
    await queue.save([{ kind: 'put', message: read.messages[1] }]);
    await store.save(read, { prune: false });
    await queue.save([]);
    expect(await store.load()).toBe(read);
    await new SqlDatabase('sqlite:pelmora.db', service).execute('DELETE FROM sync_queue');
    const again = await store.load();
    expect(again).not.toBe(read);
    expect(again).toEqual(read);
  });

  it('holds an empty file as empty until a mailbox is written there, by this store or another', async () => {
    const reads = () => service.log.filter((entry) => entry.kind === 'select').length;
    const store = open();
    expect(await store.load()).toBeNull();
    const afterFirst = reads();
    expect(await store.load()).toBeNull();
    expect(await store.load()).toBeNull();
    expect(reads()).toBe(afterFirst);
    const elsewhere = richMailbox();
    await open().save(elsewhere);
    expect(await store.load()).toEqual(elsewhere);
    await open().clear();
    expect(await store.load()).toBeNull();
    const mine = open();
    expect(await mine.load()).toBeNull();
    const saved = setReadState(elsewhere, [elsewhere.messages[0].id]);
    await mine.save(saved);
    expect(await mine.load()).toBe(saved);
    expect(await open().load()).toEqual(saved);
  });

  it('always reads where the service keeps no write count', async () => {
    const { version: _none, ...uncounted } = service;
    await open().save(richMailbox());
    const store = open(uncounted);
    const first = await store.load();
    const second = await store.load();
    expect(second).not.toBe(first);
    expect(second).toEqual(first);
  });

  it('still saves when the write count cannot be read', async () => {
    const mailbox = richMailbox();
    let failing = false;
    const flaky: SqlService = { ...service, version: (db) => (failing ? Promise.reject('sin respuesta') : service.version!(db)) };
    const store = open(flaky);
    await store.save(mailbox);
    await store.load();
    failing = true;
    const read = setReadState(mailbox, [mailbox.messages[0].id]);
    await store.save(read);
    expect(await store.load()).toEqual(read);
    failing = false;
    expect(await open().load()).toEqual(read);
  });
});

const program = process.env.PELMORA_SQL_BRIDGE;

describe.skipIf(!program)('a load when nothing was written since, on the real SQL service', () => {
  it('answers the held mailbox until a write through any handle, then reads again', async () => {
    const home = mkdtempSync(join(tmpdir(), 'pelmora-held-real-'));
    const bridge = stdioBridgeService(program!, home);
    let selects = 0;
    const counting: SqlService = { ...bridge, selectArrays: (db, query, values) => (selects++, bridge.selectArrays!(db, query, values)) };
    try {
      const mailbox = richMailbox();
      const store = open(counting);
      await store.save(mailbox);
      const loaded = await store.load();
      const read = setReadState(loaded!, [loaded!.messages[0].id]);
      await store.save(read);
      const before = selects;
      expect(await store.load()).toBe(read);
      expect(selects).toBe(before);
      const other = { ...read, messages: [message('elsewhere'), ...read.messages] };
      await open(bridge).save(other);
      expect(await store.load()).toEqual(other);
      expect(selects).toBeGreaterThan(before);
    } finally {
      await bridge.close();
      rmSync(home, { recursive: true, force: true });
    }
  });
});
