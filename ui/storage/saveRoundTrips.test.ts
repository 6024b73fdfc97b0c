import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setReadState } from '../model/operations';
import { message } from '../model/testkit';
import { SqlDatabase, type SqlService } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { betterSqliteService, type RecordingService } from './testing/betterSqlite';
import { richMailbox } from './testing/richMailbox';

let folder: string;
let service: RecordingService;
let calls: string[];
// Every call the store makes to the service, by verb.
const counted = (): SqlService => ({
  load: (db) => service.load(db),
  select: (db, q, v) => (calls.push('select'), service.select(db, q, v)),
  selectArrays: (db, q, v) => (calls.push('select'), service.selectArrays!(db, q, v)),
  execute: (db, q, v) => (calls.push('execute'), service.execute(db, q, v)),
  batch: (db, s) => (calls.push('batch'), service.batch(db, s)),
  version: (db) => (calls.push('version'), service.version!(db)),
});
const open = (s: SqlService = counted()) => new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', s));

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), 'pelmora-round-trips-'));
  service = betterSqliteService(folder);
  calls = [];
});

afterEach(() => {
  service.close();
  rmSync(folder, { recursive: true, force: true });
});

describe('round trips of a small save', () => {
  it('sends a one-flag save as one call, and the next load answers the saved mailbox after one count read', async () => {
    await open(service).save(richMailbox());
    const store = open();
    const loaded = (await store.load())!;
    calls = [];
    const read = setReadState(loaded, [loaded.messages[0].id], loaded.messages[0].unread);
    await store.save(read);
    expect(calls).toEqual(['batch']);
    calls = [];
    expect(await store.load()).toBe(read);
    expect(calls).toEqual(['version']);
  });

  it('reads the rows again when another handle wrote between a save and the next load', async () => {
    await open(service).save(richMailbox());
    const store = open();
    const loaded = (await store.load())!;
    const read = setReadState(loaded, [loaded.messages[0].id]);
    await store.save(read);
    const elsewhere = { ...read, messages: [message('elsewhere'), ...read.messages] };
    await open(service).save(elsewhere);
    const again = await store.load();
    expect(again).not.toBe(read);
    expect(again).toEqual(elsewhere);
    expect(calls).toContain('select');
  });

  it('reads the rows again after a save that failed halfway', async () => {
    await open(service).save(richMailbox());
    let full = false;
    const inner = counted();
    const failing: SqlService = { ...inner, batch: (db, s) => (full ? Promise.reject('disco lleno') : inner.batch(db, s)) };
    const store = open(failing);
    const loaded = (await store.load())!;
    full = true;
    await expect(store.save(setReadState(loaded, [loaded.messages[0].id], loaded.messages[0].unread))).rejects.toBe('disco lleno');
    full = false;
    const again = await store.load();
    expect(again).not.toBe(loaded);
    expect(again).toEqual(loaded);
  });

  it('looks at no event or account of lists that are the very ones last saved, and still writes a changed one', async () => {
    const mailbox = richMailbox();
    let turned = 0;
    // Counts each time an event is turned into text.
    const events = mailbox.events.map((event) => {
      const copy = { ...event };
      Object.defineProperty(copy, 'toJSON', { enumerable: false, value: () => (turned++, { ...event }) });
      return copy;
    });
    expect(events.length).toBeGreaterThan(0);
    const store = open();
    const saved = { ...mailbox, events };
    await store.save(saved);
    turned = 0;
    await store.save(setReadState(saved, [saved.messages[0].id], saved.messages[0].unread));
    expect(turned).toBe(0);
    const renamed = { ...saved, events: [{ ...mailbox.events[0], title: 'Otra' }, ...events.slice(1)] };
    await store.save(renamed);
    expect((await open(service).load())!.events.map((e) => e.title)).toEqual(renamed.events.map((e) => e.title));
    const fewer = { ...renamed, accounts: renamed.accounts.slice(0, 1) };
    await store.save(fewer);
    expect((await open(service).load())!.accounts.map((a) => a.id)).toEqual(fewer.accounts.map((a) => a.id));
  });
});
