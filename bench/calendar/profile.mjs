#!/usr/bin/env node
// Where the month and week views spend their time: one mount of each under Chromium's CPU
// profiler (an unminified build), the functions with the most time of their own, and the share
// of the run the browser spent outside script (style, layout, paint).
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { selfTimes, startPageBench } from '../page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const TOP = Number(process.env.PROFILE_TOP ?? 25);
// PROFILE_OPENED=1: each view opened from the settled mail view rather than in a fresh page
const OPENED = process.env.PROFILE_OPENED === '1';
const bench = await startPageBench(here, {
  esbuild: { jsx: 'automatic' },
  build: { minify: false },
});

try {
  for (const mode of ['month', 'week']) {
    const page = await bench.open({
      viewport: { width: 1440, height: 900 },
      timezoneId: 'Europe/Madrid',
      search: process.env.BENCH_NEXT_FRAME === '1' ? '?next-frame' : '',
    });
    if (OPENED) await page.evaluate((m) => window.__bench.openMailView(m), mode);
    // the events are made before the profiler starts, as the other benches do
    await page.evaluate(() => window.__bench.prepare());
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    await cdp.send('Profiler.start');
    const figure = await page.evaluate(([m, o]) => window.__bench.mount('page', m, o), [mode, OPENED]);
    const drag = mode === 'month' ? await page.evaluate(() => window.__bench.dragFrames()) : [];
    const { profile } = await cdp.send('Profiler.stop');
    const rows = selfTimes(profile);
    const total = rows.reduce((s, [, ms]) => s + ms, 0);
    console.log(
      `\n${mode}: mount ${figure.total.toFixed(1)} ms (${figure.elements} elements)${drag.length ? `, drag frames ${drag.map((d) => d.toFixed(1)).join(' ')}` : ''}`,
    );
    console.log(`profiled ${total.toFixed(1)} ms`);
    for (const [name, ms] of rows.slice(0, TOP)) console.log(`${ms.toFixed(1).padStart(8)}  ${name}`);
    await page.close();
  }
} finally {
  await bench.close();
}
