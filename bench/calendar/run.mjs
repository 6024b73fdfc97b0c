#!/usr/bin/env node
// The calendar's month and week views over 5,000 events (200 repeating series) beside a floor
// that lists the same occurrences, in one headless Chromium run. Prints medians of the time
// to draw each (to two frames later), the ratios to the floor, and the main thread's time per
// frame of a chip drag (month) and of a sweep over the slots (week), median and p95.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { median, p95, startPageBench } from '../page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const MODES = ['month', 'week'];

const bench = await startPageBench(here, { esbuild: { jsx: 'automatic' } });
const results = {};
try {
  for (const mode of MODES) {
    const r = (results[mode] = { page: [], floor: [], drag: [], elements: 0 });
    for (let run = 0; run < RUNS; run++) {
      for (const kind of run % 2 ? ['floor', 'page'] : ['page', 'floor']) {
        const page = await bench.open({ viewport: { width: 1440, height: 900 }, timezoneId: 'Europe/Madrid' });
        const figure = await page.evaluate(([k, m]) => window.__bench.mount(k, m), [kind, mode]);
        r[kind].push(figure.total);
        if (kind === 'page') {
          r.elements = figure.elements;
          if (mode === 'month') r.drag.push(...(await page.evaluate(() => window.__bench.dragFrames())));
          if (mode === 'week') r.drag.push(...(await page.evaluate(() => window.__bench.sweepFrames())));
        }
        await page.close();
      }
    }
  }
} finally {
  await bench.close();
}

console.log(`events: 5000 (200 repeating), runs: ${RUNS} (medians, ms to two frames later)`);
for (const mode of MODES) {
  const r = results[mode];
  const page = median(r.page);
  const floor = median(r.floor);
  console.log(`${mode.padEnd(6)} view ${page.toFixed(1)}, floor list ${floor.toFixed(1)}, ratio ${(page / floor).toFixed(2)}; ${r.elements} elements`);
  const gesture = mode === 'month' ? 'drag' : 'sweep';
  if (r.drag.length) console.log(`${mode.padEnd(6)} ${gesture} frame median ${median(r.drag).toFixed(1)}, p95 ${p95(r.drag).toFixed(1)} (one frame is 16.7)`);
}
