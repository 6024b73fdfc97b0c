// The page's handle on the shell's SQL service. Every statement the page runs
// goes through `SqlService`; tests put a real SQLite behind the same shape.
import { invokeStrict } from '../bridge/bridge';

/**
 * An object stands for its JSON text: sent as part of the request, the service binds
 * the text it came in (no string escaped inside the request), and a column asked for
 * in `objects` may come back as one.
 */
export type SqlObject = { readonly [key: string]: unknown };
export type SqlValue = string | number | null | SqlObject;
export type SqlRow = Record<string, unknown>;

export interface SqlResult {
  rowsAffected: number;
  lastInsertId: number;
}

export interface SqlStatement {
  query: string;
  values: SqlValue[];
}

/** Which part of a transaction held open across batches a batch is; `last` commits it. */
export interface TransactionPart {
  id: string;
  part: number;
  last: boolean;
}

/** The shell's SQL service: "sql:load", "sql:execute", "sql:select", "sql:batch", "sql:version". */
export interface SqlService {
  load(db: string): Promise<string>;
  execute(db: string, query: string, values: SqlValue[]): Promise<SqlResult>;
  select(db: string, query: string, values: SqlValue[]): Promise<SqlRow[]>;
  /** One transaction on one connection: every statement or none. */
  batch(db: string, statements: SqlStatement[]): Promise<SqlResult[]>;
  /**
   * Rows as lists of values in the order the query names its columns: no key repeated per row.
   * A column named in `objects` whose text is one JSON object may come as that object (a
   * service is free to send the text instead).
   */
  selectArrays?(db: string, query: string, values: SqlValue[], objects?: readonly string[]): Promise<SqlValue[][]>;
  /** A number that moves whenever anything may have been written through the service. */
  version?(db: string): Promise<number>;
  /**
   * One part of a transaction held open across batches: part 0 opens it, the `last` commits
   * it, a failing part rolls back every part before it. A service without it gets one batch.
   */
  batchPart?(db: string, statements: SqlStatement[], part: TransactionPart): Promise<SqlResult[]>;
  /** Rolls back a held transaction, if it is still open. */
  rollbackPart?(db: string, id: string): Promise<unknown>;
}

async function strict<T>(command: string, args: Record<string, unknown>): Promise<T> {
  const value = await invokeStrict<T>(command, args);
  if (value === null && command !== 'sql:load') throw 'El servicio SQL no respondió';
  return value as T;
}

export const shellSqlService: SqlService = {
  load: (db) => strict<string>('sql:load', { db }),
  execute: (db, query, values) => strict<SqlResult>('sql:execute', { db, query, values }),
  select: (db, query, values) => strict<SqlRow[]>('sql:select', { db, query, values }),
  batch: (db, statements) => strict<SqlResult[]>('sql:batch', { db, statements }),
  selectArrays: (db, query, values, objects) =>
    strict<SqlValue[][]>('sql:select', { db, query, values, arrays: true, ...(objects?.length ? { objects } : {}) }),
  version: (db) => strict<number>('sql:version', { db }),
  batchPart: (db, statements, transaction) => strict<SqlResult[]>('sql:batch', { db, statements, transaction }),
  rollbackPart: (db, id) => strict<SqlResult[]>('sql:batch', { db, statements: [], transaction: { id, rollback: true } }),
};

export const defaultDatabase = 'sqlite:pelmora.db';

// Per service: write calls that have ended through handles whose writes leave the
// mailbox's tables alone. Counted once answered, so they are already in the service's count.
const besideTally = new WeakMap<SqlService, number>();

// Per service: the end of a transaction held open across batches. Another write from this
// page meanwhile would wait for the write lock behind a part queued after it: it waits here.
const heldUntil = new WeakMap<SqlService, Promise<unknown>>();

let transactionCount = 0;
const transactionId = () => `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}-${++transactionCount}`;

// One turn of the event loop, so a part just sent can leave before the next is built.
const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** A database opened through the service at its first statement and kept. */
export class SqlDatabase {
  private opened: Promise<unknown> | null = null;
  private sent = 0;
  private beside = false;

  constructor(
    readonly name: string = defaultDatabase,
    private readonly service: SqlService = shellSqlService,
  ) {}

  private open(): Promise<unknown> {
    this.opened ??= this.service.load(this.name).catch((error) => {
      this.opened = null;
      throw error;
    });
    return this.opened;
  }

  async execute(query: string, values: SqlValue[] = []): Promise<SqlResult> {
    await this.open();
    await this.heldEnded();
    this.sent++;
    return this.tallied(this.service.execute(this.name, query, values));
  }

  async select<T extends SqlRow = SqlRow>(query: string, values: SqlValue[] = []): Promise<T[]> {
    await this.open();
    return (await this.service.select(this.name, query, values)) as T[];
  }

  /** `select` with each row as its values in column order; a service without that form is asked for records. */
  async selectArrays(query: string, values: SqlValue[] = [], objects?: readonly string[]): Promise<SqlValue[][]> {
    await this.open();
    if (this.service.selectArrays) return this.service.selectArrays(this.name, query, values, objects);
    return (await this.service.select(this.name, query, values)).map((row) => Object.values(row) as SqlValue[]);
  }

  /** Marks this handle as one whose writes never touch the mailbox's tables (the queue of pending operations). */
  asideFromMailbox(): this {
    this.beside = true;
    return this;
  }

  /** Write calls ended so far through this service's handles marked `asideFromMailbox`. */
  get besideWrites(): number {
    return besideTally.get(this.service) ?? 0;
  }

  private async tallied<T>(call: Promise<T>): Promise<T> {
    if (!this.beside) return call;
    try {
      return await call;
    } finally {
      besideTally.set(this.service, (besideTally.get(this.service) ?? 0) + 1);
    }
  }

  /** Write calls sent through this handle (execute and non-empty batches), answered or not. */
  get writes(): number {
    return this.sent;
  }

  /** The service's write count (see `SqlService.version`), or null where it keeps none. */
  async version(): Promise<number | null> {
    if (!this.service.version) return null;
    await this.open();
    return this.service.version(this.name);
  }

  async batch(statements: SqlStatement[]): Promise<SqlResult[]> {
    if (!statements.length) return [];
    await this.open();
    await this.heldEnded();
    this.sent++;
    return this.tallied(this.service.batch(this.name, statements));
  }

  /** Waits for the end of any transaction this page holds open on the service. */
  private async heldEnded(): Promise<void> {
    for (let held = heldUntil.get(this.service); held; held = heldUntil.get(this.service)) await held.catch(() => undefined);
  }

  /**
   * Statements built part by part, run as one transaction: each part goes to the service as
   * soon as it is built, and runs there while the next one is built. All or nothing, as
   * `batch`: a failure, or the page gone before the last part, leaves the file as it was.
   * A service that cannot hold a transaction gets one batch.
   */
  async batchInParts(parts: readonly (() => SqlStatement[])[]): Promise<void> {
    if (parts.length <= 1 || !this.service.batchPart) {
      await this.batch(parts.flatMap((part) => part()));
      return;
    }
    await this.open();
    await this.heldEnded();
    const run = this.runParts(parts);
    heldUntil.set(this.service, run);
    try {
      await run;
    } finally {
      if (heldUntil.get(this.service) === run) heldUntil.delete(this.service);
    }
  }

  private async runParts(parts: readonly (() => SqlStatement[])[]): Promise<void> {
    const service = this.service;
    const id = transactionId();
    const sent: Promise<SqlResult[]>[] = [];
    try {
      for (let i = 0; i < parts.length; i++) {
        const call = this.tallied(service.batchPart!(this.name, parts[i](), { id, part: i, last: i === parts.length - 1 }));
        call.catch(() => undefined);
        sent.push(call);
        this.sent++;
        // This part runs while the next one is built; only the one before it is waited for.
        if (i > 0) await sent[i - 1];
        else await nextTurn();
      }
      await sent[sent.length - 1];
    } catch (error) {
      // Whatever failed, nothing of this transaction may stay open on the service.
      await Promise.allSettled(sent);
      if (sent.length) await service.rollbackPart?.(this.name, id).catch(() => undefined);
      throw error;
    }
  }
}
