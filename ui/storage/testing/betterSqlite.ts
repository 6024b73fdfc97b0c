// The shell's SQL service over better-sqlite3, for tests and benchmarks: same
// calls, same database name check, same connection settings.
import Database from 'better-sqlite3';
import { join } from 'node:path';
import type { SqlResult, SqlRow, SqlService, SqlStatement, SqlValue } from '../sql';

export interface RecordingService extends SqlService {
  /** Every statement run, in order (selects included), for write counting. */
  readonly log: { kind: 'execute' | 'select' | 'batch'; query: string }[];
  /** Statements that write (execute and batch members). */
  writes(): string[];
  close(): void;
  raw(): Database.Database;
}

// better-sqlite3 binds numbered parameters ("?1", "$1") by name, so those
// statements get their values as an object keyed by number.
function bindable(query: string, values: SqlValue[]): unknown[] {
  // An object is bound as its JSON text, as the service binds it.
  const clean = values.map((value) => (value === undefined ? null : value !== null && typeof value === 'object' ? JSON.stringify(value) : value));
  if (!/[?$]\d/.test(query)) return clean;
  return [Object.fromEntries(clean.map((value, i) => [String(i + 1), value]))];
}

export function betterSqliteService(folder: string, options: { failOn?: RegExp } = {}): RecordingService {
  let db: Database.Database | null = null;
  const log: RecordingService['log'] = [];
  // Prepared once per text, as a pooled connection keeps them.
  const prepared = new Map<string, Database.Statement>();
  const prepare = (database: Database.Database, query: string) => {
    let statement = prepared.get(query);
    if (!statement) prepared.set(query, (statement = database.prepare(query)));
    return statement;
  };

  const handle = (name: string): Database.Database => {
    if (name !== 'sqlite:pelmora.db') throw `base de datos no permitida: ${name}`;
    if (!db) {
      db = new Database(join(folder, 'pelmora.db'));
      db.pragma('journal_mode = WAL');
      db.pragma('foreign_keys = ON');
      db.pragma('busy_timeout = 5000');
    }
    return db;
  };

  const run = (database: Database.Database, query: string, values: SqlValue[]): SqlResult => {
    if (options.failOn?.test(query)) throw new Error(`forced failure: ${query.slice(0, 40)}`);
    const info = prepare(database, query).run(...bindable(query, values));
    return { rowsAffected: info.changes, lastInsertId: Number(info.lastInsertRowid) };
  };

  // A statement kept for both forms answers in the one it was last asked for.
  const reading = (database: Database.Database, query: string, arrays: boolean) => {
    const statement = prepare(database, query);
    return statement.reader ? statement.raw(arrays) : statement;
  };

  // The service's write count: one per execute or batch (failed or not), one per
  // select that changed rows, and here also whatever a test wrote through `raw()`.
  let calls = 0;
  let changesByCalls = 0;
  const totalChanges = (database: Database.Database) => Number(prepare(database, 'SELECT total_changes()').pluck().get());
  const counted = <T>(name: string, work: (database: Database.Database) => T, always = true): T => {
    const database = handle(name);
    const before = totalChanges(database);
    try {
      return work(database);
    } finally {
      const changed = totalChanges(database) - before;
      if (always || changed) calls++;
      changesByCalls += changed;
    }
  };

  // Columns named in `objects` whose text is one JSON object come as that object, as the service sends them.
  const withObjects = (database: Database.Database, query: string, rows: SqlValue[][], objects: readonly string[] | undefined): SqlValue[][] => {
    if (!objects?.length || !rows.length) return rows;
    const at = prepare(database, query)
      .columns()
      .flatMap((column, i) => (objects.includes(column.name) ? [i] : []));
    for (const row of rows as SqlValue[][]) {
      for (const i of at) {
        const value = row[i];
        if (typeof value !== 'string' || !value.trimStart().startsWith('{')) continue;
        try {
          row[i] = JSON.parse(value) as Record<string, unknown>;
        } catch {
          // Left as its text.
        }
      }
    }
    return rows;
  };

  const asText = (error: unknown) => (error instanceof Error ? error.message : String(error));

  return {
    log,
    writes: () => log.filter((entry) => entry.kind !== 'select').map((entry) => entry.query),
    async load(name) {
      handle(name);
      return name;
    },
    async execute(name, query, values) {
      log.push({ kind: 'execute', query });
      try {
        return counted(name, (database) => run(database, query, values));
      } catch (error) {
        throw asText(error);
      }
    },
    async select(name, query, values) {
      log.push({ kind: 'select', query });
      try {
        return counted(name, (database) => reading(database, query, false).all(...bindable(query, values)) as SqlRow[], false);
      } catch (error) {
        throw asText(error);
      }
    },
    async selectArrays(name, query, values, objects) {
      log.push({ kind: 'select', query });
      try {
        return counted(
          name,
          (database) => withObjects(database, query, reading(database, query, true).all(...bindable(query, values)) as SqlValue[][], objects),
          false,
        );
      } catch (error) {
        throw asText(error);
      }
    },
    async batch(name, statements: SqlStatement[]) {
      for (const statement of statements) log.push({ kind: 'batch', query: statement.query });
      try {
        return counted(name, (database) => database.transaction(() => statements.map((s) => run(database, s.query, s.values)))());
      } catch (error) {
        throw asText(error);
      }
    },
    async version(name) {
      const database = handle(name);
      return calls + (totalChanges(database) - changesByCalls);
    },
    close() {
      prepared.clear();
      db?.close();
      db = null;
    },
    raw: () => handle('sqlite:pelmora.db'),
  };
}
