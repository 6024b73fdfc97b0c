// @vitest-environment jsdom
// A star set while a big sync answer is being saved, against the shell's own SQL service
// (its stdio test program). Runs when PELMORA_SQL_BRIDGE names the built program.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { installScriptedShell, removeScriptedShell } from '../bridge/testing/scriptedShell';
import { emptyMailbox } from '../model/mailbox';
import { account } from '../model/testkit';
import type { Mailbox } from '../model/types';
import { SqlDatabase, type SqlService } from '../storage/sql';
import { SqliteMailboxStore } from '../storage/sqliteMailboxStore';
import { SqliteQueueStore } from '../storage/sqliteQueueStore';
import { stdioBridgeService, type BridgeService } from '../storage/testing/stdioBridge';
import { SyncCoordinator } from '../replica/coordinator';
import { ImapTransport } from './imapTransport';
import { parsedMail, ScriptedMailBackEnd } from './testing/scriptedMailBackEnd';

const program = process.env.PELMORA_SQL_BRIDGE;
const BODY = ('Una línea de relleno para que el mensaje pese. '.repeat(8) + '\n').repeat(40);
const BULK = 120;

const imapAccount = account('acc-1', {
  email: 'ana@example.test',
  servers: { imap: { host: 'a.test', port: 993, security: 'tls', username: '' }, smtp: { host: 'smtp.a.test', port: 465, security: 'tls', username: '' } },
});

/** The service, with a promise for the moment the queue's row is first written. */
function watched(inner: SqlService) {
  let written!: () => void;
  const queueWritten = new Promise<'queue'>((resolve) => (written = () => resolve('queue')));
  const service: SqlService = {
    load: (db) => inner.load(db),
    select: (db, q, v) => inner.select(db, q, v),
    selectArrays: (db, q, v) => inner.selectArrays!(db, q, v),
    version: (db) => inner.version!(db),
    batch: (db, statements) => inner.batch(db, statements),
    execute: async (db, query, values) => {
      const result = await inner.execute(db, query, values);
      if (query.startsWith('INSERT INTO sync_queue')) written();
      return result;
    },
  };
  return { service, queueWritten };
}

function open(service: SqlService) {
  const store = new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service));
  const transport = new ImapTransport({ store, pollMs: 60_000 });
  const coordinator = new SyncCoordinator(transport, new SqliteQueueStore(new SqlDatabase('sqlite:pelmora.db', service)));
  return { store, transport, coordinator };
}

const subjectsOf = (mailbox: Mailbox) => mailbox.messages.map((m) => m.subject).sort();

describe.skipIf(!program)('a change made while a sync answer is saved', () => {
  let home: string;
  let bridge: BridgeService;
  let backEnd: ScriptedMailBackEnd;

  beforeEach(() => {
    home = mkdtempSync(join(tmpdir(), 'pelmora-during-'));
    bridge = stdioBridgeService(program!, home);
    backEnd = new ScriptedMailBackEnd();
    installScriptedShell(backEnd.answer);
  });

  afterEach(async () => {
    removeScriptedShell();
    await bridge.close();
    rmSync(home, { recursive: true, force: true });
  });

  it('is written before the save ends; killed then, the file loads, keeps the star and the next sync brings the rest once', async () => {
    const inbox = {
      name: 'INBOX',
      uidValidity: 9,
      next: 3,
      mails: [1, 2].map((uid) => ({ uid, flags: [], parsed: parsedMail({ subject: `Antes ${uid}`, messageId: `<a${uid}@x>` }) })),
    };
    backEnd.server('a.test').folders = [inbox];
    const first = watched(bridge);
    const { store, transport, coordinator } = open(first.service);
    await store.save({ ...emptyMailbox(), accounts: [imapAccount] });
    await transport.fetch();
    const loaded = await coordinator.loadLocal();
    expect(subjectsOf(loaded)).toEqual(['Antes 1', 'Antes 2']);

    for (let uid = 3; uid < 3 + BULK; uid++) {
      inbox.mails.push({ uid, flags: [], parsed: parsedMail({ subject: `Lote ${uid}`, messageId: `<l${uid}@x>`, text: BODY }) });
    }
    const release = backEnd.hold('mail_imap_sync');
    const fetching = transport.fetch().then(() => 'fetch' as const);
    release();
    // The star is set as the answer arrives: its push waits behind the fetch and its saves.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const target = loaded.messages.find((m) => m.subject === 'Antes 1')!;
    const starred = { ...loaded, messages: loaded.messages.map((m) => (m === target ? { ...m, starred: true } : m)) };
    const pushing = coordinator.persist(starred).catch(() => undefined);

    expect(await Promise.race([first.queueWritten, fetching])).toBe('queue');
    await bridge.kill();
    await Promise.allSettled([fetching, pushing]);

    bridge = stdioBridgeService(program!, home);
    await bridge.load('sqlite:pelmora.db');
    const [{ integrity_check }] = await bridge.select('sqlite:pelmora.db', 'PRAGMA integrity_check', []);
    expect(integrity_check).toBe('ok');
    const after = open(bridge);
    const restarted = await after.coordinator.loadLocal();
    // The star was written while the answer's letters were still on their way into the file.
    expect(restarted.messages.length).toBeLessThan(2 + BULK);
    expect(subjectsOf(restarted).slice(0, 2)).toEqual(['Antes 1', 'Antes 2']);
    expect(restarted.messages.find((m) => m.id === target.id)?.starred).toBe(true);

    // The next start's sync and push: every letter once, the star on the server and in the file.
    await after.coordinator.persist(restarted);
    await after.transport.fetch();
    const server = inbox.mails.find((m) => m.uid === 1)!;
    expect(server.flags).toContain('\\Flagged');
    const final = (await open(bridge).store.load())!;
    expect(final.messages).toHaveLength(2 + BULK);
    expect(new Set(final.messages.map((m) => m.remote?.uid)).size).toBe(2 + BULK);
    expect(final.messages.find((m) => m.id === target.id)?.starred).toBe(true);
    expect(final.accounts[0].syncGaps).toBeUndefined();
  }, 120_000);
});
