// Wraps any SQL service and notes each statement, to count what a save writes.
import type { SqlService, SqlStatement, TransactionPart } from '../sql';

export interface Recorded extends SqlService {
  writes(): string[];
}

export function recording(inner: SqlService): Recorded {
  const written: string[] = [];
  return {
    writes: () => written,
    load: (db) => inner.load(db),
    select: (db, query, values) => inner.select(db, query, values),
    ...(inner.selectArrays ? { selectArrays: inner.selectArrays.bind(inner) } : {}),
    ...(inner.version ? { version: inner.version.bind(inner) } : {}),
    execute: (db, query, values) => {
      written.push(query);
      return inner.execute(db, query, values);
    },
    batch: (db, statements) => {
      written.push(...statements.map((s) => s.query));
      return inner.batch(db, statements);
    },
    ...(inner.batchPart && {
      batchPart: (db: string, statements: SqlStatement[], part: TransactionPart) => {
        written.push(...statements.map((s) => s.query));
        return inner.batchPart!(db, statements, part);
      },
    }),
    ...(inner.rollbackPart ? { rollbackPart: inner.rollbackPart.bind(inner) } : {}),
  };
}
