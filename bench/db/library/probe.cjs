// The inserts on better-sqlite3's own SQLite, the library the store bench's floor runs on: see run.
const fs = require('fs');
const path = require('path');
const Database = require(path.join(__dirname, '../../../ui/node_modules/better-sqlite3'));

const [rowsFile, dbFile] = process.argv.slice(2);
const rows = JSON.parse(fs.readFileSync(rowsFile, 'utf8'));
for (const suffix of ['', '-wal', '-shm']) fs.rmSync(dbFile + suffix, { force: true });
const db = new Database(dbFile);
db.pragma('journal_mode = WAL');
db.pragma('synchronous = NORMAL');
db.exec(fs.readFileSync(path.join(__dirname, 'schema.sql'), 'utf8'));
const message = db.prepare('INSERT INTO messages VALUES (?, ?, ?, ?)');
const search = db.prepare('INSERT INTO message_search VALUES (?, ?, ?, ?, ?, ?, ?)');
const page = db.transaction((part) => {
  for (const row of part) message.run(row.slice(0, 4));
  for (const row of part) search.run(row);
});
const cpu = process.cpuUsage();
const wall = performance.now();
for (let i = 0; i < rows.length; i += 100) page(rows.slice(i, i + 100));
const used = process.cpuUsage(cpu);
const version = db.prepare('SELECT sqlite_version() AS v').get().v;
console.log(`better-sqlite3's SQLite ${version}: CPU ${((used.user + used.system) / 1000).toFixed(0)} ms, wall ${(performance.now() - wall).toFixed(0)} ms`);
