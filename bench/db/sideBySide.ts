// The first save of a whole mailbox and the save after a sync's merge, by two versions of the
// page's store side by side in one process, alternated, each over its own build of the SQL
// service (through pelmora-sql-bridge), with the floor: the same statements straight on
// SQLite, prepared once, in one transaction. BENCH_BEFORE_UI names the older `ui` folder
// (a copy of the tree), BENCH_BEFORE_BRIDGE its bridge; PELMORA_SQL_BRIDGE the current one.
// BENCH_LOADS=N first times N loads by fresh stores (as at a start) of each version, in turn;
// BENCH_ROUNDS=0 then leaves out the saves.
import Database from 'better-sqlite3';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { mergeImapSync } from '../../ui/model/imapMerge';
import type { Mailbox } from '../../ui/model/types';
import type { SqlService, SqlStatement, SqlValue } from '../../ui/storage/sql';
import { stdioBridgeService } from '../../ui/storage/testing/stdioBridge';
import { benchMailbox, syncedAccount } from '../imap/benchMailbox';
import { generatedAnswer } from '../imap/generatedAnswer';
import { scheduledNs } from './cpuTime';

interface StoreLike {
  save(mailbox: Mailbox): Promise<void>;
  load(): Promise<Mailbox | null>;
}
interface Version {
  label: string;
  bridge: string;
  open(service: SqlService): StoreLike;
}

const asText = (value: SqlValue) => (value !== null && typeof value === 'object' ? JSON.stringify(value) : value);

/** Every write statement the store sends, parts of one transaction kept together. */
function capturing(inner: SqlService, batches: SqlStatement[][]): SqlService {
  return {
    ...inner,
    batch: (db, statements) => (batches.push(statements), inner.batch(db, statements)),
    ...(inner.batchPart && {
      batchPart: (db: string, statements: SqlStatement[], part: { id: string; part: number; last: boolean }) => {
        if (part.part === 0) batches.push([]);
        batches[batches.length - 1].push(...statements);
        return inner.batchPart!(db, statements, part);
      },
    }),
  };
}

function replay(db: Database.Database, batches: SqlStatement[][]): void {
  const prepared = new Map<string, Database.Statement>();
  const prep = (q: string) => prepared.get(q) ?? prepared.set(q, db.prepare(q)).get(q)!;
  const bind = (query: string, values: SqlValue[]) => (/[?$]\d/.test(query) ? [Object.fromEntries(values.map((v, i) => [String(i + 1), v]))] : values);
  for (const statements of batches) db.transaction(() => statements.forEach((s) => prep(s.query).run(...bind(s.query, s.values))))();
}

const gc = (globalThis as { gc?: () => void }).gc;
const settle = async () => {
  gc?.();
  await new Promise((resolve) => setTimeout(resolve, 50));
};

interface Sample {
  wall: number;
  page: number;
  service: number;
}

async function timedSave(store: StoreLike, mailbox: Mailbox, pid: number | undefined): Promise<Sample> {
  await settle();
  const page = process.cpuUsage();
  const service = scheduledNs(pid);
  const start = performance.now();
  await store.save(mailbox);
  const wall = performance.now() - start;
  const used = process.cpuUsage(page);
  return {
    wall,
    page: (used.user + used.system) / 1000,
    service: (scheduledNs(pid) - service) / 1e6,
  };
}

async function floorOf(batches: SqlStatement[][], setup: SqlStatement[][]): Promise<Sample> {
  const dir = mkdtempSync(join(tmpdir(), 'pelmora-side-floor-'));
  const db = new Database(join(dir, 'floor.db'));
  try {
    db.pragma('journal_mode = WAL');
    db.pragma('foreign_keys = ON');
    db.pragma('synchronous = NORMAL');
    const texts = (list: SqlStatement[][]) => list.map((b) => b.map((s) => ({ ...s, values: s.values.map(asText) })));
    replay(db, texts(setup));
    const batchesAsText = texts(batches);
    await settle();
    const cpu = process.cpuUsage();
    const start = performance.now();
    replay(db, batchesAsText);
    const wall = performance.now() - start;
    const used = process.cpuUsage(cpu);
    return { wall, page: (used.user + used.system) / 1000, service: 0 };
  } finally {
    db.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

async function timedLoad(store: StoreLike, count: number, pid: number | undefined): Promise<Sample> {
  await settle();
  const page = process.cpuUsage();
  const service = scheduledNs(pid);
  const start = performance.now();
  const loaded = await store.load();
  const wall = performance.now() - start;
  const used = process.cpuUsage(page);
  if (loaded?.messages.length !== count) throw new Error(`a load gave ${loaded?.messages.length} messages of ${count}`);
  return { wall, page: (used.user + used.system) / 1000, service: (scheduledNs(pid) - service) / 1e6 };
}

/** Each version saves `mailbox` on its own bridge; then fresh stores load it, the versions taking turns. */
async function loadsInTurn(versions: Version[], mailbox: Mailbox, loads: number): Promise<Record<string, Sample[]>> {
  const opened = versions.map((version) => {
    const dir = mkdtempSync(join(tmpdir(), 'pelmora-side-'));
    return { version, dir, bridge: stdioBridgeService(version.bridge, dir) };
  });
  const samples: Record<string, Sample[]> = {};
  try {
    for (const { version, bridge } of opened) await version.open(bridge).save(mailbox);
    // The service has copied the saves' log by the time a program starts again (BENCH_LOAD_PAUSE_MS).
    await new Promise((resolve) => setTimeout(resolve, Number(process.env.BENCH_LOAD_PAUSE_MS ?? 3000)));
    for (let i = 0; i < loads; i++) {
      for (const { version, bridge } of i % 2 ? [...opened].reverse() : opened) {
        (samples[version.label] ??= []).push(await timedLoad(version.open(bridge), mailbox.messages.length, bridge.pid));
      }
    }
    return samples;
  } finally {
    for (const { bridge, dir } of opened) {
      await bridge.close();
      rmSync(dir, { recursive: true, force: true });
    }
  }
}

/** One version's first save of `mailbox`, then (with `merged`) the save of the merge after it. */
async function run(version: Version, mailbox: Mailbox, merged: Mailbox | null) {
  const dir = mkdtempSync(join(tmpdir(), 'pelmora-side-'));
  const bridge = stdioBridgeService(version.bridge, dir);
  const batches: SqlStatement[][] = [];
  try {
    const store = version.open(capturing(bridge, batches));
    const first = await timedSave(store, mailbox, bridge.pid);
    const firstBatches = batches.splice(0);
    let merge: Sample | null = null;
    if (merged) {
      // A sync comes minutes after the last save: the service has long copied that one's log.
      await new Promise((resolve) => setTimeout(resolve, 2000));
      merge = await timedSave(store, merged, bridge.pid);
    }
    return { first, merge, firstBatches, mergeBatches: batches.splice(0) };
  } finally {
    await bridge.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const cell = (s: Sample[]) =>
  `${median(s.map((x) => x.wall)).toFixed(0)} | ${median(s.map((x) => x.page)).toFixed(0)} | ${median(s.map((x) => x.service)).toFixed(0)} | ${median(s.map((x) => x.page + x.service)).toFixed(0)}`;

async function main() {
  const beforeUi = process.env.BENCH_BEFORE_UI;
  const beforeBridge = process.env.BENCH_BEFORE_BRIDGE;
  const afterBridge = process.env.PELMORA_SQL_BRIDGE;
  if (!beforeUi || !beforeBridge || !afterBridge) throw new Error('BENCH_BEFORE_UI, BENCH_BEFORE_BRIDGE and PELMORA_SQL_BRIDGE are needed');
  const versions: Version[] = [];
  for (const [label, ui, bridge] of [
    ['before', beforeUi, beforeBridge],
    ['after', join(__dirname, '../../ui'), afterBridge],
  ] as const) {
    const storeModule = await import(join(ui, 'storage/sqliteMailboxStore.ts'));
    const sqlModule = await import(join(ui, 'storage/sql.ts'));
    versions.push({
      label,
      bridge,
      open: (service) => new storeModule.SqliteMailboxStore(new sqlModule.SqlDatabase('sqlite:pelmora.db', service)),
    });
  }
  const sizes = (process.env.BENCH_SIZES ?? '10000,50000').split(',').map(Number);
  const rounds = Number(process.env.BENCH_ROUNDS ?? 3);
  const fetchedCount = Number(process.env.BENCH_FETCHED ?? 5000);
  const withMerge = process.env.BENCH_MERGE !== '0';
  const loads = Number(process.env.BENCH_LOADS ?? 0);
  for (const size of sizes) {
    const answer = generatedAnswer(fetchedCount, 1);
    const mailbox = benchMailbox(size, answer.folders[0]?.uidValidity ?? 0, { parts: true });
    const merged = withMerge ? mergeImapSync(mailbox, syncedAccount, answer) : null;
    if (loads > 0) {
      const loaded = await loadsInTurn(versions, mailbox, loads);
      console.log(`\n${size} messages, ${loads} loads each by fresh stores, in turn: medians, ms`);
      console.log('| version | wall | page CPU | service CPU | CPU total |');
      console.log('|---|---:|---:|---:|---:|');
      for (const version of versions) console.log(`| ${version.label} load | ${cell(loaded[version.label])} |`);
      console.log(`walls: ${versions.map((v) => `${v.label} ${loaded[v.label].map((x) => x.wall.toFixed(0)).join(' ')}`).join('; ')}`);
    }
    if (rounds <= 0) continue;
    const samples: Record<string, Sample[]> = {};
    const add = (key: string, s: Sample) => (samples[key] ??= []).push(s);
    for (let round = 0; round < rounds; round++) {
      for (const version of round % 2 ? [...versions].reverse() : versions) {
        const got = await run(version, mailbox, merged);
        add(`${version.label} first save`, got.first);
        add(`${version.label} first save floor`, await floorOf(got.firstBatches, []));
        if (got.merge) {
          add(`${version.label} merge save`, got.merge);
          add(`${version.label} merge save floor`, await floorOf(got.mergeBatches, got.firstBatches));
        }
        const last = (key: string) => samples[key].at(-1)!;
        console.error(
          `${size} round ${round + 1} ${version.label}: first ${last(`${version.label} first save`).wall.toFixed(0)} ms (floor ${last(`${version.label} first save floor`).wall.toFixed(0)})` +
            (got.merge ? `, merge save ${got.merge.wall.toFixed(0)} ms (floor ${last(`${version.label} merge save floor`).wall.toFixed(0)})` : ''),
        );
      }
    }
    console.log(`\n${size} messages${withMerge ? `, then the save of ${fetchedCount} merged` : ''}: medians of ${rounds} rounds, ms`);
    console.log('| step | wall | page CPU | service CPU | CPU total | floor wall | wall / floor |');
    console.log('|---|---:|---:|---:|---:|---:|---:|');
    for (const step of ['first save', ...(withMerge ? ['merge save'] : [])])
      for (const version of versions) {
        const key = `${version.label} ${step}`;
        const floor = median(samples[`${key} floor`].map((s) => s.wall));
        console.log(`| ${key} | ${cell(samples[key])} | ${floor.toFixed(0)} | ${(median(samples[key].map((s) => s.wall)) / floor).toFixed(2)}x |`);
      }

  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
