#!/usr/bin/env node
// A stand-in for pelmora-sql-bridge over better-sqlite3, speaking the same
// line protocol ({"id", "verb", "args"} in, {"id", "ok", "value" | "error"}
// out); used where the real program is not built. Database: CONFIG-DIR/pelmora.db.
import Database from 'better-sqlite3';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const folder = process.argv[2] ?? join(process.env.XDG_CONFIG_HOME ?? '.', 'app.pelmora.desktop');
let db = null;
const prepared = new Map();
const prepare = (database, query) => {
  let statement = prepared.get(query);
  if (!statement) prepared.set(query, (statement = database.prepare(query)));
  return statement;
};

function handle(name) {
  if (name !== 'sqlite:pelmora.db') throw new Error(`base de datos no permitida: ${name}`);
  if (!db) {
    mkdirSync(folder, { recursive: true });
    db = new Database(join(folder, 'pelmora.db'));
    db.pragma('journal_mode = WAL');
    db.pragma('foreign_keys = ON');
    db.pragma('busy_timeout = 5000');
  }
  return db;
}

// An object (or list) among the values is bound as its JSON text, as the service binds it.
function bind(query, list = []) {
  const values = list.map((v) => (v !== null && typeof v === 'object' ? JSON.stringify(v) : v));
  if (!/[?$]\d/.test(query)) return values;
  return [Object.fromEntries(values.map((v, i) => [String(i + 1), v]))];
}

function run(database, { query, values }) {
  const info = prepare(database, query).run(...bind(query, values));
  return { rowsAffected: info.changes, lastInsertId: Number(info.lastInsertRowid) };
}

// The service's write count: every execute and batch, failed or not, and a select that wrote.
let version = 0;
const counted = (work) => {
  try {
    return work();
  } finally {
    version++;
  }
};

const verbs = {
  load: ({ db: name }) => (handle(name), name),
  execute: (args) => counted(() => run(handle(args.db), args)),
  select: (args) => {
    const statement = prepare(handle(args.db), args.query);
    if (statement.reader) statement.raw(args.arrays === true);
    return statement.readonly ? statement.all(...bind(args.query, args.values)) : counted(() => statement.all(...bind(args.query, args.values)));
  },
  batch: (args) =>
    counted(() => {
      const database = handle(args.db);
      return database.transaction(() => args.statements.map((s) => run(database, s)))();
    }),
  version: (args) => (handle(args.db), version),
};

createInterface({ input: process.stdin }).on('line', (line) => {
  let request;
  try {
    request = JSON.parse(line);
  } catch {
    return;
  }
  let reply;
  try {
    const verb = verbs[request.verb];
    if (!verb) throw new Error(`unknown verb ${request.verb}`);
    reply = { id: request.id, ok: true, value: verb(request.args ?? {}) };
  } catch (error) {
    reply = { id: request.id, ok: false, error: error instanceof Error ? error.message : String(error) };
  }
  process.stdout.write(`${JSON.stringify(reply)}\n`);
});
