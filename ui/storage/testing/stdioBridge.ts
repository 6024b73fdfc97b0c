// The shell's real SQL service, reached through the test program
// pelmora-sql-bridge CONFIG-DIR: one JSON request per line on its standard
// input, {"id", "verb": "execute", "args": {...}} (the verbs of the "sql:*"
// calls), one reply per line on its standard output, {"id", "ok": true,
// "value"} or {"id", "ok": false, "error"}, the envelope the page gets over IPC.
// Requests go through a named pipe written off the main thread, one after another: as the
// page's posted message, a request leaves whole while the page goes on (a pipe written
// from the event loop moves only while the page is idle, so a save built in parts could
// not overlap the service's work).
import { execFileSync, spawn, type ChildProcessByStdio } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, rmSync, write } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Readable } from 'node:stream';
import { StringDecoder } from 'node:string_decoder';
import type { SqlResult, SqlRow, SqlService, SqlStatement, SqlValue, TransactionPart } from '../sql';

export interface BridgeService extends SqlService {
  /** The program's process id, for benchmarks that read its CPU time. */
  readonly pid: number | undefined;
  close(): Promise<void>;
  /** Ends the program at once (SIGKILL), as a crash would; resolves when it is gone. */
  kill(): Promise<void>;
}

/** Starts the bridge on the folder that holds pelmora.db. */
export function stdioBridgeService(program: string, folder: string): BridgeService {
  const fifoDir = mkdtempSync(join(tmpdir(), 'pelmora-bridge-'));
  const fifo = join(fifoDir, 'requests');
  execFileSync('mkfifo', ['-m', '600', fifo]);
  // The shell opens the pipe for the program, so opening its other end here does not wait for long.
  const child: ChildProcessByStdio<null, Readable, Readable> = spawn('/bin/sh', ['-c', 'exec "$0" "$1" < "$2"', program, folder, fifo], {
    env: { ...process.env, XDG_CONFIG_HOME: folder },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const requests = openSync(fifo, 'w');
  let writing: Promise<void> = Promise.resolve();
  let requestsOpen = true;
  const closeRequests = () => {
    if (!requestsOpen) return;
    requestsOpen = false;
    void writing.then(() => closeSync(requests));
  };
  // Each request whole, in order, written by a worker thread (a full pipe blocks it, not the page).
  const send = (text: string) => {
    const bytes = Buffer.from(text);
    writing = writing.then(
      () =>
        new Promise<void>((resolve) => {
          const rest = (from: number) =>
            write(requests, bytes, from, bytes.length - from, null, (error, wrote) => {
              // A program that ended answers its callers through 'exit'.
              if (error || from + wrote >= bytes.length) return resolve();
              rest(from + wrote);
            });
          rest(0);
        }),
    );
  };
  let nextId = 1;
  const waiting = new Map<number, { resolve: (v: unknown) => void; reject: (e: unknown) => void }>();
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += String(chunk);
  });
  const onLine = (line: string) => {
    let reply: { id?: number; ok?: boolean; value?: unknown; error?: unknown };
    try {
      reply = JSON.parse(line);
    } catch {
      return;
    }
    const id = typeof reply.id === 'number' ? reply.id : Math.min(...waiting.keys());
    const entry = waiting.get(id);
    if (!entry) return;
    waiting.delete(id);
    if (reply.ok) entry.resolve(reply.value ?? null);
    else entry.reject(typeof reply.error === 'string' ? reply.error : String(reply.error));
  };
  // Replies split at newlines by hand, each piece decoded as it comes and the pieces joined
  // once, as the page joins a long reply's parts: readline grows a long line a piece at a
  // time and scans it again, which cost more than the service for a load's one long answer.
  const decoder = new StringDecoder('utf8');
  let pending: string[] = [];
  child.stdout.on('data', (chunk: Buffer) => {
    let start = 0;
    for (let end = chunk.indexOf(10); end !== -1; end = chunk.indexOf(10, start)) {
      pending.push(decoder.write(chunk.subarray(start, end)));
      const line = pending.length === 1 ? pending[0] : pending.join('');
      pending = [];
      start = end + 1;
      onLine(line);
    }
    if (start < chunk.length) pending.push(decoder.write(chunk.subarray(start)));
  });
  let ended: string | null = null;
  child.on('exit', (code) => {
    ended = `pelmora-sql-bridge ended (${code}): ${stderr.trim()}`;
    for (const entry of waiting.values()) entry.reject(ended);
    waiting.clear();
    closeRequests();
    void writing.then(() => rmSync(fifoDir, { recursive: true, force: true }));
  });

  const call = <T>(verb: string, args: Record<string, unknown>): Promise<T> =>
    new Promise<T>((resolve, reject) => {
      // A call after the end is refused at once, as the shell's are when it has gone.
      if (ended !== null) return reject(ended);
      const id = nextId++;
      waiting.set(id, { resolve: resolve as (v: unknown) => void, reject });
      send(`${JSON.stringify({ id, verb, args })}\n`);
    });

  return {
    pid: child.pid,
    load: (db) => call<string>('load', { db }),
    execute: (db, query, values: SqlValue[]) => call<SqlResult>('execute', { db, query, values }),
    select: (db, query, values: SqlValue[]) => call<SqlRow[]>('select', { db, query, values }),
    selectArrays: (db, query, values: SqlValue[], objects?: readonly string[]) =>
      call<SqlValue[][]>('select', { db, query, values, arrays: true, ...(objects?.length ? { objects } : {}) }),
    version: (db) => call<number>('version', { db }),
    batch: (db, statements: SqlStatement[]) => call<SqlResult[]>('batch', { db, statements }),
    batchPart: (db, statements: SqlStatement[], transaction: TransactionPart) => call<SqlResult[]>('batch', { db, statements, transaction }),
    rollbackPart: (db, id: string) => call<SqlResult[]>('batch', { db, statements: [], transaction: { id, rollback: true } }),
    kill: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null) return resolve();
        child.once('exit', () => resolve());
        child.kill('SIGKILL');
      }),
    close: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null) return resolve();
        child.once('exit', () => resolve());
        closeRequests();
        setTimeout(() => child.kill('SIGTERM'), 2000).unref();
      }),
  };
}
