// The page's side of the IMAP sync benchmark: mergeImapSync of the answer bench_imap_sync
// saved into a 50,000-message mailbox, then the store's save of the merged mailbox to
// SQLite (over better-sqlite3 in process, or the shell's SQL service through its bridge
// when PELMORA_SQL_BRIDGE names it). Run with bench/imap/run.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { mergeImapSync } from "../../ui/model/imapMerge";
import type { ImapSyncResult } from "../../ui/model/serverRecords";
import { SqlDatabase, type SqlService } from "../../ui/storage/sql";
import { SqliteMailboxStore } from "../../ui/storage/sqliteMailboxStore";
import { betterSqliteService } from "../../ui/storage/testing/betterSqlite";
import { benchMailbox, syncedAccount } from "./benchMailbox";
import { generatedAnswer } from "./generatedAnswer";
import { stdioBridgeService } from "../../ui/storage/testing/stdioBridge";
import { cpuMeter } from "../db/cpuTime";




const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const answerPath = process.argv[2];
  if (!answerPath)
    throw new Error(
      "usage: merge.ts <saved mail_imap_sync answer> | --generated [messages]",
    );
  const size = Number(process.env.BENCH_MAILBOX ?? 50000);
  // A made-up answer stands in when the local Dovecot sync cannot run.
  const generated = answerPath === "--generated";
  const text = generated
    ? JSON.stringify(generatedAnswer(Number(process.argv[3] ?? 5000), 1))
    : readFileSync(answerPath, "utf8");
  let start = performance.now();
  const result = JSON.parse(text) as ImapSyncResult;
  const parseMs = performance.now() - start;
  const fetched = result.folders.reduce((n, f) => n + f.messages.length, 0);
  const mailbox = benchMailbox(size, result.folders[0]?.uidValidity ?? 0);

  // CPU time beside wall time: on a busy machine the wall clock also counts waiting for a core.
  const mergeTimes: number[] = [];
  const mergeCpu: number[] = [];
  let merged = mailbox;
  for (let i = 0; i < 7; i++) {
    const cpu = process.cpuUsage();
    start = performance.now();
    merged = mergeImapSync(mailbox, syncedAccount, result);
    mergeTimes.push(performance.now() - start);
    const used = process.cpuUsage(cpu);
    mergeCpu.push((used.user + used.system) / 1000);
  }
  if (merged.messages.length !== size + fetched) {
    throw new Error(
      `merge gave ${merged.messages.length} messages, expected ${size + fetched}`,
    );
  }

  const program = process.env.PELMORA_SQL_BRIDGE;
  const saveTimes: number[] = [];
  const saveCpu: number[] = [];
  // The service copies its log into the file on a thread of its own once it has answered.
  const laterCpu: number[] = [];
  for (let i = 0; i < 3; i++) {
    const dir = mkdtempSync(join(tmpdir(), "pelmora-bench-merge-"));
    const service: SqlService & { close?: () => unknown; pid?: number } =
      program ? stdioBridgeService(program, dir) : betterSqliteService(dir);
    try {
      const store = new SqliteMailboxStore(
        new SqlDatabase("sqlite:pelmora.db", service),
      );
      await store.save(mailbox);
      // A sync comes minutes after the last save: the service has long copied that one's log.
      await new Promise((resolve) => setTimeout(resolve, 2000));
      // The service's own CPU time counts too.
      const cpu = cpuMeter(service.pid);
      start = performance.now();
      await store.save(merged);
      saveTimes.push(performance.now() - start);
      saveCpu.push(cpu());
      await new Promise((resolve) => setTimeout(resolve, 1000));
      laterCpu.push(cpu());
    } finally {
      await service.close?.();
      rmSync(dir, { recursive: true, force: true });
    }
  }
  const merge = median(mergeTimes);
  const save = median(saveTimes);
  console.log(
    `\nmergeImapSync of ${fetched} fetched messages into ${size} (median ms; aim: merge + save under 1000)`,
  );
  console.log(
    `answer: ${generated ? "generated in memory" : answerPath}; save over: ${program ? `shell SQL service (${program})` : "better-sqlite3 in process"}`,
  );
  console.log("| step | wall ms | CPU ms |");
  console.log("|---|---:|---:|");
  console.log(
    `| JSON.parse of the answer (${(text.length / 2 ** 20).toFixed(1)} MiB) | ${parseMs.toFixed(0)} | |`,
  );
  console.log(
    `| mergeImapSync | ${merge.toFixed(0)} | ${median(mergeCpu).toFixed(0)} |`,
  );
  console.log(
    `| save of the merged mailbox | ${save.toFixed(0)} | ${median(saveCpu).toFixed(0)} |`,
  );
  console.log(
    `| save, with the service's work after its answer (1 s later) | | ${median(laterCpu).toFixed(0)} |`,
  );
  console.log(
    `| merge + save | ${(merge + save).toFixed(0)} (${((merge + save) / 1000).toFixed(2)}x the aim) | ${(median(mergeCpu) + median(saveCpu)).toFixed(0)} |`,
  );
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
