#!/usr/bin/env node
// Desk with 10,000 messages against a plain list of the same rows, in one headless Chromium run.
// Prints medians of time to first render and time to apply a selection, and their ratios.
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, '../../ui');
const require = createRequire(resolve(ui, 'package.json'));
const { build, preview } = await import(require.resolve('vite'));
const { chromium } = require('playwright-core');

const COUNT = Number(process.env.BENCH_COUNT ?? 10000);
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const SELECT = 500;

await build({
  root: here,
  configFile: false,
  logLevel: 'error',
  esbuild: { jsx: 'automatic' },
  build: { outDir: resolve(here, 'dist'), emptyOutDir: true },
});
const server = await preview({ root: here, configFile: false, logLevel: 'warn', build: { outDir: resolve(here, 'dist') }, preview: { host: '127.0.0.1', port: 0 } });
const url = server.resolvedUrls.local[0];
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
});
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const results = { desk: { render: [], select: [], renderJs: [], selectJs: [], tiles: 0 }, list: { render: [], select: [], renderJs: [], selectJs: [], tiles: 0 } };
try {
  for (let run = 0; run < RUNS; run++) {
    for (const kind of ['list', 'desk']) {
      const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
      await page.goto(url);
      await page.waitForFunction(() => window.__bench);
      const r = await page.evaluate(([k, n]) => window.__bench.mount(k, n), [kind, COUNT]);
      results[kind].render.push(r.total);
      results[kind].renderJs.push(r.committed);
      results[kind].tiles = await page.evaluate(() => window.__bench.tiles());
      const s = await page.evaluate((n) => window.__bench.select(n), SELECT);
      results[kind].select.push(s.total);
      results[kind].selectJs.push(s.committed);
      await page.close();
    }
  }
} finally {
  await browser.close();
  await new Promise((r) => server.httpServer.close(r));
}
const row = (k) => ({
  render: median(results[k].render),
  select: median(results[k].select),
  renderJs: median(results[k].renderJs),
  selectJs: median(results[k].selectJs),
  drawn: results[k].tiles,
});
const desk = row('desk');
const list = row('list');
console.log(`messages: ${COUNT}, runs: ${RUNS}, selection: ${SELECT} ids`);
const line = (name, r, what) =>
  console.log(`${name} first render ${r.render.toFixed(1)} ms (React commit ${r.renderJs.toFixed(1)}), selection ${r.select.toFixed(1)} ms (commit ${r.selectJs.toFixed(1)}); ${r.drawn} ${what} drawn`);
line('plain list:', list, 'rows');
line('desk:      ', desk, 'envelopes');
console.log(`ratio desk/list: render ${(desk.render / list.render).toFixed(2)}, selection ${(desk.select / list.select).toFixed(2)}`);
