#!/usr/bin/env node
// The letter's cleaner plus the tracking count beside plain DOMPurify (default
// settings, no hooks) over 1,000 generated letters and one hostile megabyte, in
// one headless Chromium run. Prints medians and the ratio ours / DOMPurify.
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, '../../ui');
const require = createRequire(resolve(ui, 'package.json'));
const { build, preview } = await import(require.resolve('vite'));
const { chromium } = require('playwright-core');

const RUNS = Number(process.env.BENCH_RUNS ?? 7);

// the page's own packages come from ui/
await build({
  root: here,
  configFile: false,
  logLevel: 'error',
  resolve: { alias: { dompurify: resolve(ui, 'node_modules/dompurify') } },
  build: { outDir: resolve(here, 'dist'), emptyOutDir: true },
});
const server = await preview({ root: here, configFile: false, logLevel: 'warn', build: { outDir: resolve(here, 'dist') }, preview: { host: '127.0.0.1', port: 0 } });
const url = server.resolvedUrls.local[0];
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
});
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const results = { letters: { ours: [], dompurify: [] }, hostile: { ours: [], dompurify: [] } };
let facts;
try {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.__bench);
  facts = await page.evaluate(() => ({ letters: window.__bench.bytes('letters'), hostile: window.__bench.bytes('hostile'), trackers: window.__bench.trackers() }));
  // one warm-up of each, then runs taking turns to go first
  for (const corpus of ['letters', 'hostile']) for (const kind of ['ours', 'dompurify']) await page.evaluate(([k, c]) => window.__bench.time(k, c), [kind, corpus]);
  for (let run = 0; run < RUNS; run++) {
    const order = run % 2 ? ['dompurify', 'ours'] : ['ours', 'dompurify'];
    for (const corpus of ['letters', 'hostile'])
      for (const kind of order) results[corpus][kind].push((await page.evaluate(([k, c]) => window.__bench.time(k, c), [kind, corpus])).ms);
  }
  await page.close();
} finally {
  await browser.close();
  await new Promise((r) => server.httpServer.close(r));
}

console.log(`runs: ${RUNS} (medians); 1,000 letters of ${(facts.letters / 1e6).toFixed(1)} MB with ${facts.trackers} remote references; hostile letter ${(facts.hostile / 1e6).toFixed(2)} MB`);
for (const corpus of ['letters', 'hostile']) {
  const ours = median(results[corpus].ours);
  const plain = median(results[corpus].dompurify);
  console.log(`${corpus.padEnd(8)} cleaner + count ${ours.toFixed(1)} ms, plain DOMPurify ${plain.toFixed(1)} ms, ratio ${(ours / plain).toFixed(2)}`);
}
