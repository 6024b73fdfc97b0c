// Load, one-flag save, arrival save and full-text search of the mailbox store
// on 10k and 50k messages: through the shell's SQL service (its stdio bridge),
// through an in-process SQLite adapter, and the very same statements replayed
// straight on SQLite (the floor). Run with bench/db/run.
import Database from 'better-sqlite3';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { emptyMailbox, normalizeMailbox } from '../../ui/model/mailbox';
import { setReadState } from '../../ui/model/operations';
import { account, message, person } from '../../ui/model/testkit';
import type { Mailbox, Message } from '../../ui/model/types';
import { SqlDatabase, type SqlService, type SqlStatement, type SqlValue } from '../../ui/storage/sql';
import { SqliteMailboxStore } from '../../ui/storage/sqliteMailboxStore';
import { betterSqliteService } from '../../ui/storage/testing/betterSqlite';
import { stdioBridgeService } from '../../ui/storage/testing/stdioBridge';
import { collectAndSettle, cpuMeter, helperMeter } from './cpuTime';

type Call =
  | { kind: 'select'; query: string; values: SqlValue[]; arrays?: boolean }
  | { kind: 'execute'; query: string; values: SqlValue[] }
  | { kind: 'batch'; statements: SqlStatement[] };

/** Notes every call so the floor can replay exactly what the store sent. */
function capturing(inner: SqlService, sink: { calls: Call[] }): SqlService {
  return {
    load: (db) => inner.load(db),
    select: (db, query, values) => (sink.calls.push({ kind: 'select', query, values }), inner.select(db, query, values)),
    ...(inner.selectArrays && {
      selectArrays: (db: string, query: string, values: SqlValue[], objects?: readonly string[]) =>
        (sink.calls.push({ kind: 'select', query, values, arrays: true }), inner.selectArrays!(db, query, values, objects)),
    }),
    // The write count is no SQL: the floor has nothing to replay for it.
    ...(inner.version && { version: (db: string) => inner.version!(db) }),
    execute: (db, query, values) => (sink.calls.push({ kind: 'execute', query, values }), inner.execute(db, query, values)),
    batch: (db, statements) => (sink.calls.push({ kind: 'batch', statements }), inner.batch(db, statements)),
  };
}

const asText = (value: SqlValue) => (value !== null && typeof value === 'object' ? JSON.stringify(value) : value);

function asTexts(call: Call): Call {
  if (call.kind === 'batch') return { ...call, statements: call.statements.map((s) => ({ ...s, values: s.values.map(asText) })) };
  return { ...call, values: call.values.map(asText) };
}

function bind(query: string, values: SqlValue[]): unknown[] {
  if (!/[?$]\d/.test(query)) return values;
  return [Object.fromEntries(values.map((v, i) => [String(i + 1), v]))];
}

/** The floor: the captured calls straight on SQLite, statements prepared once. */
function replayer(db: Database.Database) {
  const prepared = new Map<string, Database.Statement>();
  const prep = (q: string) => {
    let s = prepared.get(q);
    if (!s) prepared.set(q, (s = db.prepare(q)));
    return s;
  };
  return (calls: Call[]) => {
    for (const call of calls) {
      if (call.kind === 'select') prep(call.query).raw(call.arrays === true).all(...bind(call.query, call.values));
      else if (call.kind === 'execute') prep(call.query).run(...bind(call.query, call.values));
      else db.transaction(() => { for (const s of call.statements) prep(s.query).run(...bind(s.query, s.values)); })();
    }
  };
}

const words = ['factura', 'reunión', 'viaje', 'presupuesto', 'informe', 'pedido', 'entrega', 'contrato', 'revisión',
  'propuesta', 'agenda', 'cliente', 'diseño', 'pago', 'envío', 'oferta', 'boletín', 'novedades', 'equipo', 'proyecto'];

function rng(seed: number) {
  let s = seed >>> 0;
  return () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 2 ** 32);
}

function sentence(r: () => number, n: number): string {
  return Array.from({ length: n }, () => words[Math.floor(r() * words.length)]).join(' ');
}

function makeMailbox(count: number): Mailbox {
  const r = rng(count);
  const messages: Message[] = [];
  for (let i = 0; i < count; i++) {
    const acc = i % 3 === 0 ? 'acc-2' : 'acc-1';
    const subject = `${sentence(r, 4)} ${i}`;
    messages.push(message(`imap:${acc}:INBOX:1:${i}`, {
      accountId: acc, threadId: `th-${acc}-${i % 2000}`, subject,
      from: person(`sender${i % 400}@example.test`, `Sender ${i % 400}`),
      preview: sentence(r, 12), body: [sentence(r, 40), sentence(r, 30)],
      date: new Date(Date.UTC(2025, 0, 1) + i * 60_000).toISOString(),
      unread: r() < 0.3, labels: r() < 0.2 ? ['lab-clients'] : [],
      attachments: i % 5 === 0 ? [{ id: `imap:${acc}:INBOX:1:${i}-att-0`, name: `${words[i % 20]}.pdf`, mime: 'application/pdf', size: 1000 + i, kind: 'pdf' }] : [],
      remote: { folder: 'INBOX', uid: i, uidValidity: 1 }, remoteMessageId: `m${i}@example.test`,
    }));
  }
  return normalizeMailbox({ ...emptyMailbox(), accounts: [account('acc-1'), account('acc-2')], messages }, new Date('2026-01-01T00:00:00.000Z'));
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

interface Row { op: string; service: number; inProcess: number; floor: number }

// Each timing starts from a collected heap (run with --expose-gc; without it nothing is
// done): a collection started by the garbage of the loads before would land in whichever
// small save happens to run. The collector's helper threads go on sweeping after it; they
// are let finish (BENCH_SETTLE_MS is the least wait), or on two cores they would share the
// cores with the call timed next.
const settleMs = Number(process.env.BENCH_SETTLE_MS ?? 50);
const collect = () => collectAndSettle(settleMs);

/**
 * Wall and CPU milliseconds of one call; the CPU time includes the service program's, and
 * `helpers` is the part of it this process spent outside its main thread (the collector's threads).
 */
async function timed(fn: () => Promise<unknown> | unknown, child?: number): Promise<{ wall: number; cpu: number; helpers: number }> {
  await collect();
  const helpers = helperMeter();
  const cpu = cpuMeter(child);
  const start = performance.now();
  await fn();
  const wall = performance.now() - start;
  return { wall, cpu: cpu(), helpers: helpers() };
}

/**
 * Loads by fresh stores, then loads again by one that loaded already. The mailboxes they read
 * are let go on return: the page holds one mailbox, the one its store writes, and the small
 * saves after are timed in a process holding that one (three 50,000-message mailboxes made
 * each collection's sweep, on the collector's helper threads, a few times longer).
 */
async function timeLoads(label: string, open: () => SqliteMailboxStore, step: (op: string, fn: () => Promise<unknown>) => Promise<void>, count: number) {
  let loaded: Mailbox | null = null;
  for (let i = 0; i < 3; i++) await step('load', async () => { loaded = await open().load(); });
  if (!loaded || (loaded as Mailbox).messages.length !== count) throw new Error(`${label}: load gave a different mailbox`);
  // A store loading again with nothing written since, as every sync and push does.
  const reader = open();
  await reader.load();
  for (let i = 0; i < 3; i++) await step('load again', () => reader.load());
}

/** One peer: the store over a service; every operation's calls are captured for the floor. */
async function runPeer(label: string, service: SqlService & { close?: () => unknown; pid?: number }, mailbox: Mailbox, replay: ((calls: Call[]) => void) | null, floorTimes: Record<string, number[]>, cpuTimes: Record<string, number[]>) {
  const sink = { calls: [] as Call[] };
  const wrapped = capturing(service, sink);
  const open = () => new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', wrapped));
  const times: Record<string, number[]> = { 'first save': [], load: [], 'load again': [], 'one-flag save': [], 'arrival save': [], 'FTS search': [] };
  const step = async (op: string, fn: () => Promise<unknown>) => {
    sink.calls = [];
    const took = await timed(fn, service.pid);
    times[op].push(took.wall);
    (cpuTimes[op] ??= []).push(took.cpu);
    (cpuTimes[`${op} helpers`] ??= []).push(took.helpers);
    if (replay) {
      // Objects bound as their JSON text, made before the floor's clock starts: the service got that text with the request.
      const calls = sink.calls.map(asTexts);
      const floor = await timed(() => replay(calls));
      (floorTimes[op] ??= []).push(floor.wall);
      (cpuTimes[`${op} floor`] ??= []).push(floor.cpu);
    }
  };
  const writer = open();
  await step('first save', () => writer.save(mailbox));
  let current = mailbox;
  await timeLoads(label, open, step, mailbox.messages.length);
  for (let i = 0; i < 5; i++) {
    current = setReadState(current, [current.messages[100 + i * 7].id], current.messages[100 + i * 7].unread);
    await step('one-flag save', () => writer.save(current));
  }
  for (let i = 0; i < 5; i++) {
    current = { ...current, messages: [message(`new-${i}`, { subject: `llegada ${sentence(rng(i), 5)}` }), ...current.messages] };
    await step('arrival save', () => writer.save(current));
  }
  const queries = ['factura', 'reunion viaje', 'presu', 'sender 12', 'boletin novedades equipo', 'contrato 4'];
  for (let i = 0; i < 4; i++) for (const q of queries) await step('FTS search', () => writer.searchMessages(q));
  return Object.fromEntries(Object.entries(times).map(([op, list]) => [op, median(list)]));
}

async function main() {
  const sizes = (process.env.BENCH_SIZES ?? '10000,50000').split(',').map(Number);
  const program = process.env.PELMORA_SQL_BRIDGE;
  const serviceName = process.env.PELMORA_SQL_BRIDGE_KIND ?? 'shell SQL service';
  if (!program) throw new Error('PELMORA_SQL_BRIDGE must name the SQL bridge program');
  console.log(`service peer: ${serviceName} (${program})`);
  for (const size of sizes) {
    const mailbox = makeMailbox(size);
    const dirs = [0, 1, 2].map(() => mkdtempSync(join(tmpdir(), 'pelmora-bench-')));
    try {
      // Through the service, with the floor replaying the same calls.
      const floorDb = new Database(join(dirs[2], 'floor.db'));
      floorDb.pragma('journal_mode = WAL');
      floorDb.pragma('foreign_keys = ON');
      // As the service sets it.
      floorDb.pragma('synchronous = NORMAL');
      const floorTimes: Record<string, number[]> = {};
      const cpuTimes: Record<string, number[]> = {};
      const bridge = stdioBridgeService(program, dirs[0]);
      const viaService = await runPeer('service', bridge, mailbox, replayer(floorDb), floorTimes, cpuTimes);
      await bridge.close();
      floorDb.close();
      const inProcessService = betterSqliteService(dirs[1]);
      const inProcess = await runPeer('in-process', inProcessService, mailbox, null, {}, {});
      inProcessService.close();
      const rows: Row[] = Object.keys(viaService).map((op) => ({
        op, service: viaService[op], inProcess: inProcess[op], floor: median(floorTimes[op]),
      }));
      console.log(`\n${size} messages (median ms; ratio = service / floor; CPU: page and service program together, the page's threads besides its main one apart)`);
      console.log('| operation | via service | in-process store | floor (same SQL on SQLite) | service/floor | service CPU | of it, page helper threads | floor CPU | CPU ratio |');
      console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|');
      for (const row of rows) {
        const cpu = median(cpuTimes[row.op]);
        const floorCpu = median(cpuTimes[`${row.op} floor`]);
        console.log(
          `| ${row.op} | ${row.service.toFixed(1)} | ${row.inProcess.toFixed(1)} | ${row.floor.toFixed(2)} | ${(row.service / Math.max(row.floor, 0.01)).toFixed(1)}x ` +
            `| ${cpu.toFixed(1)} | ${median(cpuTimes[`${row.op} helpers`]).toFixed(1)} | ${floorCpu.toFixed(2)} | ${(cpu / Math.max(floorCpu, 0.01)).toFixed(1)}x |`,
        );
      }
    } finally {
      for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
    }
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
