// The shell's real SQL service, reached through the test program
// pelmora-sql-bridge CONFIG-DIR: one JSON request per line on its standard
// input, {"id", "verb": "execute", "args": {...}} (the verbs of the "sql:*"
// calls), one reply per line on its standard output, {"id", "ok": true,
// "value"} or {"id", "ok": false, "error"}, the envelope the page gets over IPC.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { StringDecoder } from 'node:string_decoder';
import type { SqlResult, SqlRow, SqlService, SqlStatement, SqlValue } from '../sql';

export interface BridgeService extends SqlService {
  /** The program's process id, for benchmarks that read its CPU time. */
  readonly pid: number | undefined;
  close(): Promise<void>;
  /** Ends the program at once (SIGKILL), as a crash would; resolves when it is gone. */
  kill(): Promise<void>;
}

/** Starts the bridge on the folder that holds pelmora.db. */
export function stdioBridgeService(program: string, folder: string): BridgeService {
  const child: ChildProcessWithoutNullStreams = spawn(program, [folder], {
    env: { ...process.env, XDG_CONFIG_HOME: folder },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let nextId = 1;
  const waiting = new Map<number, { resolve: (v: unknown) => void; reject: (e: unknown) => void }>();
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += String(chunk);
  });
  // A write to a program that already ended fails here; its callers are answered by 'exit'.
  child.stdin.on('error', () => undefined);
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
  });

  const call = <T>(verb: string, args: Record<string, unknown>): Promise<T> =>
    new Promise<T>((resolve, reject) => {
      // A call after the end is refused at once, as the shell's are when it has gone.
      if (ended !== null) return reject(ended);
      const id = nextId++;
      waiting.set(id, { resolve: resolve as (v: unknown) => void, reject });
      child.stdin.write(`${JSON.stringify({ id, verb, args })}\n`);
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
    kill: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null) return resolve();
        child.once('exit', () => resolve());
        child.kill('SIGKILL');
      }),
    close: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', () => resolve());
        child.stdin.end();
        setTimeout(() => child.kill('SIGTERM'), 2000).unref();
      }),
  };
}
