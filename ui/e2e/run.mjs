#!/usr/bin/env node
// Builds the page, serves it with `vite preview` on a free loopback port and runs every
// e2e/**/*.e2e.mjs file in headless Chromium (Debian's, never a downloaded one).
// Options: --no-build (reuse ui/dist), --filter TEXT (only cases whose name holds TEXT).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { preview } from 'vite';
import { runAll } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, '..');
const argv = process.argv.slice(2);
const build = !argv.includes('--no-build');
const filterAt = argv.indexOf('--filter');
const filter = filterAt >= 0 ? argv[filterAt + 1] : undefined;

function freePort() {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
  });
}

function specFiles(dir) {
  return readdirSync(dir)
    .flatMap((name) => {
      const full = join(dir, name);
      if (statSync(full).isDirectory()) return specFiles(full);
      return name.endsWith('.e2e.mjs') ? [full] : [];
    })
    .sort();
}

if (build) execFileSync('npx', ['vite', 'build', '--logLevel', 'warn'], { cwd: ui, stdio: 'inherit' });

const port = await freePort();
const server = await preview({
  root: ui,
  logLevel: 'warn',
  preview: { host: '127.0.0.1', port, strictPort: true, open: false },
});
const baseUrl = `http://127.0.0.1:${port}`;
const screenshotsDir = join(ui, 'e2e', '.screens');
mkdirSync(screenshotsDir, { recursive: true });

let result = { passed: 0, failed: 0 };
try {
  for (const file of specFiles(here)) await import(pathToFileURL(file).href);
  result = await runAll({ baseUrl, filter, screenshotsDir });
} finally {
  await new Promise((r) => server.httpServer.close(r));
}
console.log(`e2e: ${result.passed} passed, ${result.failed} failed`);
process.exit(result.failed === 0 && result.passed > 0 ? 0 : 1);
