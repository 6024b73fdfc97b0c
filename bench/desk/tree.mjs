#!/usr/bin/env node
// The page's main-thread events inside one measure, as a tree with wall and CPU time each:
// `node bench/desk/tree.mjs select` (render, select, markOne, palette); `MIN` hides events
// shorter than that many µs, `BENCH_COUNT` sizes the mailbox.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startPageBench } from '../page-bench.mjs';

const bench = await startPageBench(dirname(fileURLToPath(import.meta.url)), { esbuild: { jsx: 'automatic' }, build: { minify: false } });
const COUNT = Number(process.env.BENCH_COUNT ?? 10000);
const action = process.argv[2] ?? 'select';
const page = await bench.open({ viewport: { width: 1440, height: 900 } });
await page.evaluate((n) => window.__bench.prepare(n), COUNT);
if (action !== 'render') {
  await page.evaluate((n) => window.__bench.mount('desk', n), COUNT);
  await page.evaluate(() => window.__bench.settle());
}
const cdp = await page.context().newCDPSession(page);
const events = [];
cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
await cdp.send('Tracing.start', {
  categories: 'devtools.timeline,disabled-by-default-devtools.timeline,blink.user_timing,__metadata,v8.execute',
  transferMode: 'ReportEvents',
});
const run = {
  render: () => page.evaluate((n) => window.__bench.mount('desk', n), COUNT),
  select: () => page.evaluate(() => window.__bench.select(500)),
  markOne: () => page.evaluate(() => window.__bench.markOne()),
  palette: () => page.evaluate(() => window.__bench.palette()),
  arrive: () => page.evaluate(() => window.__bench.arrive()),
};
const fig = await run[action]();
const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
await cdp.send('Tracing.end');
await done;
const named = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
const mark = (n) => events.find((e) => e.name === n)?.ts;
const from = mark('bench:start'),
  to = mark('bench:end');
const main = events
  .filter((e) => e.ph === 'X' && e.pid === named.pid && e.tid === named.tid && e.ts + e.dur > from && e.ts < to)
  .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
const stack = [];
console.log(action, fig.total.toFixed(1));
for (const e of main) {
  while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
  if (e.dur >= Number(process.env.MIN ?? 1000) && stack.length < 7) {
    const extra = e.args?.elementCount != null ? `elements ${e.args.elementCount}` : e.args?.data ? JSON.stringify(e.args.data).slice(0, 120) : '';
    console.log(`${'  '.repeat(stack.length)}${e.name} ${(e.dur / 1000).toFixed(1)} (cpu ${((e.tdur ?? 0) / 1000).toFixed(1)}) ${extra}`);
  }
  stack.push(e);
}
await bench.close();
