// Where a one-flag save, an arrival save and a pushed flag save (written as the transport
// records a pushed operation: applied, no pruning) spend their time through the SQL
// service: the store's own work before the call, the trip (request written,
// the service's work, answer read) and the store's work after it, with the
// service program's CPU time beside. Run with bench/db/small-saves.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { emptyMailbox, normalizeMailbox } from '../../ui/model/mailbox';
import { setReadState } from '../../ui/model/operations';
import { account, message, person } from '../../ui/model/testkit';
import type { Mailbox, Message } from '../../ui/model/types';
import { SqlDatabase, type SqlService } from '../../ui/storage/sql';
import { SqliteMailboxStore } from '../../ui/storage/sqliteMailboxStore';
import { stdioBridgeService } from '../../ui/storage/testing/stdioBridge';
import { applyOps } from '../../ui/replica/ops';
import { collectAndSettle, cpuMeter, helperMeter } from './cpuTime';

function makeMailbox(count: number): Mailbox {
  const messages: Message[] = [];
  for (let i = 0; i < count; i++) {
    const acc = i % 3 === 0 ? 'acc-2' : 'acc-1';
    messages.push(
      message(`imap:${acc}:INBOX:1:${i}`, {
        accountId: acc,
        threadId: `th-${acc}-${i % 2000}`,
        subject: `asunto ${i}`,
        from: person(`sender${i % 400}@example.test`, `Sender ${i % 400}`),
        preview: 'vista previa '.repeat(8),
        body: ['palabra '.repeat(40), 'otra '.repeat(30)],
        date: new Date(Date.UTC(2025, 0, 1) + i * 60_000).toISOString(),
        remote: { folder: 'INBOX', uid: i, uidValidity: 1 },
        remoteMessageId: `m${i}@example.test`,
      }),
    );
  }
  return normalizeMailbox({ ...emptyMailbox(), accounts: [account('acc-1'), account('acc-2')], messages }, new Date('2026-01-01T00:00:00.000Z'));
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// Each save starts from a collected heap, the collector's helper threads done sweeping it
// (BENCH_SETTLE_MS is the least wait): on two cores they would share the cores with the save.
const settleMs = Number(process.env.BENCH_SETTLE_MS ?? 50);

async function main() {
  const program = process.env.PELMORA_SQL_BRIDGE;
  if (!program) throw new Error('PELMORA_SQL_BRIDGE must name the SQL bridge program');
  const size = Number(process.env.BENCH_SIZE ?? 50_000);
  const rounds = Number(process.env.BENCH_ROUNDS ?? 15);
  const folder = mkdtempSync(join(tmpdir(), 'pelmora-small-'));
  const bridge = stdioBridgeService(program, folder);
  // The trip: from the store's call to the service until its answer is in.
  let trip = 0;
  const timedBatch: SqlService = {
    ...bridge,
    batch: async (db, statements) => {
      const start = performance.now();
      try {
        return await bridge.batch(db, statements);
      } finally {
        trip += performance.now() - start;
      }
    },
  };
  try {
    const store = new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', timedBatch));
    let current = makeMailbox(size);
    await store.save(current);
    // The first write after a large save pays the WAL checkpoint; not what is timed here.
    current = setReadState(current, [current.messages[1].id], false);
    await store.save(current);
    const kinds: Record<string, { wall: number[]; trip: number[]; service: number[]; page: number[]; helpers: number[] }> = {};
    for (let i = 0; i < rounds; i++) {
      for (const kind of ['one-flag save', 'arrival save', 'pushed flag save']) {
        const target = current.messages[100 + i * 7];
        // A pushed change is written as the transport records it: the operation applied, no pruning.
        const pushed = kind === 'pushed flag save';
        current =
          kind === 'one-flag save'
            ? setReadState(current, [target.id], target.unread)
            : pushed
              ? applyOps(current, [{ kind: 'put', message: { ...target, starred: !target.starred } }])
              : { ...current, messages: [message(`new-${i}`, { subject: `llegada ${i}` }), ...current.messages] };
        await collectAndSettle(settleMs);
        trip = 0;
        // Read outside the others' spans: a look at every thread costs about 0.3 ms of CPU.
        const helpers = helperMeter();
        const service = cpuMeter(bridge.pid);
        const page = cpuMeter();
        const start = performance.now();
        await store.save(current, { prune: !pushed });
        const wall = performance.now() - start;
        const serviceCpu = service() - page();
        const entry = (kinds[kind] ??= { wall: [], trip: [], service: [], page: [], helpers: [] });
        entry.wall.push(wall);
        entry.trip.push(trip);
        entry.service.push(serviceCpu);
        entry.page.push(page());
        entry.helpers.push(helpers());
      }
    }
    console.log(`${size} messages, ${rounds} saves each (median ms)`);
    console.log('| save | wall | store before and after the call | trip | service program CPU | page process CPU | of it, threads besides the main one |');
    console.log('|---|---:|---:|---:|---:|---:|---:|');
    for (const [kind, t] of Object.entries(kinds)) {
      const store = t.wall.map((w, i) => w - t.trip[i]);
      console.log(
        `| ${kind} | ${median(t.wall).toFixed(2)} | ${median(store).toFixed(2)} | ${median(t.trip).toFixed(2)} | ${median(t.service).toFixed(2)} | ${median(t.page).toFixed(2)} | ${median(t.helpers).toFixed(2)} |`,
      );
    }
  } finally {
    await bridge.close();
    rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
