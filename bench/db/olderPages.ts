// Where a press of "Traer más antiguos" spends its save: a mailbox of the sync bench's letters
// (mostly short plain text, every 17th long, every 7th with an HTML alternative, every 10th
// with an attachment), saved, then pages of 100 older letters each merged at its end and saved
// without pruning, as the transport does. Times the store's work before the call, the trip
// (request written, the service's work, answer read) and the service program's CPU.
// Run with BENCH_SCRIPT=olderPages.ts bench/db/run.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { emptyMailbox, normalizeMailbox } from "../../ui/model/mailbox";
import { account, message, person } from "../../ui/model/testkit";
import type { Mailbox, Message } from "../../ui/model/types";
import { SqlDatabase, type SqlService } from "../../ui/storage/sql";
import { SqliteMailboxStore } from "../../ui/storage/sqliteMailboxStore";
import { stdioBridgeService } from "../../ui/storage/testing/stdioBridge";
import { cpuMeter } from "./cpuTime";

// A fixed sequence, so every run writes the same letters.
function lengths(seed: number) {
  let state = seed;
  return (lo: number, hi: number) => {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    return lo + (state % (hi - lo + 1));
  };
}

function letter(n: number, size: (lo: number, hi: number) => number): Message {
  const line = `Línea de prueba del mensaje ${n} con texto.`;
  const text = Array.from(
    {
      length: Math.ceil(
        (n % 17 === 0 ? size(20000, 120000) : size(200, 6000)) /
          (line.length + 2),
      ),
    },
    () => line,
  ).join("\n");
  return message(`imap:acc-1:INBOX:7:${n}`, {
    threadId: `th-${n}`,
    subject: `Aviso número ${n}`,
    from: person("facturas@estudio.test", "Estudio Contable Ruiz"),
    to: [person("yo@origen.test", "Yo")],
    preview: text.slice(0, 160),
    body: [text],
    ...(n % 7 === 0
      ? {
          html: `<html><body><p>${text}</p><p><b>Fin</b> del mensaje.</p></body></html>`,
        }
      : {}),
    ...(n % 10 === 0
      ? {
          attachments: [
            {
              id: `${n}-2`,
              name: "datos.bin",
              mime: "application/octet-stream",
              size: 30_000,
              kind: "other" as const,
            },
          ],
        }
      : {}),
    date: new Date(Date.UTC(2026, 0, 1) + n * 3_600_000).toISOString(),
    remote: { folder: "INBOX", uid: n + 1, uidValidity: 7 },
    remoteMessageId: `sync${n}@origen.test`,
  });
}

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const program = process.env.PELMORA_SQL_BRIDGE;
  if (!program)
    throw new Error("PELMORA_SQL_BRIDGE must name the SQL bridge program");
  const total = Number(process.env.BENCH_SIZE ?? 5_000);
  const pages = Number(process.env.BENCH_PAGES ?? 20);
  const page = 100;
  const size = lengths(7);
  // Newest first, as the desk lists them.
  const letters = Array.from({ length: total }, (_, i) =>
    letter(total - 1 - i, size),
  );
  const folder = mkdtempSync(join(tmpdir(), "pelmora-older-"));
  const bridge = stdioBridgeService(program, folder);
  let trip = 0;
  let bytes = 0;
  const timed: SqlService = {
    ...bridge,
    batch: async (db, statements) => {
      const start = performance.now();
      bytes += JSON.stringify(statements).length;
      try {
        return await bridge.batch(db, statements);
      } finally {
        trip += performance.now() - start;
      }
    },
  };
  try {
    const store = new SqliteMailboxStore(
      new SqlDatabase("sqlite:pelmora.db", timed),
    );
    const first = total - pages * page;
    let current: Mailbox = normalizeMailbox(
      {
        ...emptyMailbox(),
        accounts: [account("acc-1")],
        messages: letters.slice(0, first),
      },
      new Date("2026-01-01T00:00:00.000Z"),
    );
    await store.save(current);
    await store.load();
    const t = {
      wall: [] as number[],
      trip: [] as number[],
      service: [] as number[],
      page: [] as number[],
      bytes: [] as number[],
    };
    for (let p = 0; p < pages; p++) {
      const older = letters.slice(first + p * page, first + (p + 1) * page);
      current = { ...current, messages: [...current.messages, ...older] };
      await store.load();
      trip = 0;
      bytes = 0;
      const service = cpuMeter(bridge.pid);
      const own = cpuMeter();
      const start = performance.now();
      await store.save(current, { prune: false });
      t.wall.push(performance.now() - start);
      t.trip.push(trip);
      t.service.push(service() - own());
      t.page.push(own());
      t.bytes.push(bytes);
    }
    const stored = await store.load();
    if (stored?.messages.length !== total)
      throw new Error(`stored ${stored?.messages.length} of ${total}`);
    console.log(
      `${pages} pages of ${page} older letters onto ${first} (median ms; request KB)`,
    );
    console.log(
      "| wall | store before and after the call | trip | service program CPU | page process CPU | request KB |",
    );
    console.log("|---:|---:|---:|---:|---:|---:|");
    const store_ = t.wall.map((w, i) => w - t.trip[i]);
    console.log(
      `| ${median(t.wall).toFixed(1)} | ${median(store_).toFixed(1)} | ${median(t.trip).toFixed(1)} | ${median(t.service).toFixed(1)} | ${median(t.page).toFixed(1)} | ${(median(t.bytes) / 1024).toFixed(0)} |`,
    );
  } finally {
    await bridge.close();
    rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
