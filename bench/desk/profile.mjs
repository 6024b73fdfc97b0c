#!/usr/bin/env node
// Where the desk's time goes: one fresh page per measure, the main thread's CPU time within
// the measure (steadier than wall time on a busy machine), a CPU profile (self time by
// function) and a trace (main-thread time by event: script, style, layout, paint). `BENCH_COUNT` sizes the mailbox, `PROFILE_ACTIONS` picks the measures.
import { selfTimes, startPageBench, traceSelfTimes } from '../page-bench.mjs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const COUNT = Number(process.env.BENCH_COUNT ?? 10000);
const ACTIONS = (process.env.PROFILE_ACTIONS ?? 'render,select,markOne,palette').split(',');
const TOP = Number(process.env.PROFILE_TOP ?? 25);

const bench = await startPageBench(here, {
  esbuild: { jsx: 'automatic' },
  build: { minify: false },
});

const run = {
  render: (page) => page.evaluate((n) => window.__bench.mount('desk', n), COUNT),
  select: (page) => page.evaluate(() => window.__bench.select(500)),
  markOne: (page) => page.evaluate(() => window.__bench.markOne()),
  palette: (page) => page.evaluate(() => window.__bench.palette()),
  arrive: (page) => page.evaluate(() => window.__bench.arrive()),
  older: (page) => page.evaluate(() => window.__bench.older()),
};

/** The page's main thread: CPU time (thread durations of its top-level tasks) and wall time in them. */
function mainThread(events) {
  const named = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const mark = (name) => events.find((e) => e.name === name && e.cat.includes('blink.user_timing'))?.ts;
  const from = mark('bench:start') ?? -Infinity;
  const to = mark('bench:end') ?? Infinity;
  const tasks = events.filter(
    (e) => e.ph === 'X' && e.name === 'RunTask' && named && e.pid === named.pid && e.tid === named.tid && e.ts + e.dur > from && e.ts < to,
  );
  let cpu = 0;
  let wall = 0;
  let end = 0;
  for (const e of tasks.sort((a, b) => a.ts - b.ts)) {
    if (e.ts < end) continue; // nested
    end = e.ts + e.dur;
    cpu += (e.tdur ?? 0) / 1000;
    wall += e.dur / 1000;
  }
  return { cpu, wall };
}

try {
  for (const action of ACTIONS) {
    const page = await bench.open({ viewport: { width: 1440, height: 900 } });
    const cdp = await page.context().newCDPSession(page);
    await page.evaluate((n) => window.__bench.prepare(n), COUNT);
    if (action !== 'render') {
      await page.evaluate((n) => window.__bench.mount('desk', n), COUNT);
      await page.evaluate(() => window.__bench.settle());
    }
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', {
      interval: Number(process.env.PROFILE_INTERVAL ?? 250),
    });
    const events = [];
    cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
    const traced = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
    await cdp.send('Tracing.start', {
      categories: 'devtools.timeline,disabled-by-default-devtools.timeline,v8.execute,blink.user_timing,__metadata',
      transferMode: 'ReportEvents',
    });
    await cdp.send('Profiler.start');
    const figure = await run[action](page);
    const { profile } = await cdp.send('Profiler.stop');
    await cdp.send('Tracing.end');
    await traced;
    console.log(`\n== ${action} (${COUNT}): total ${figure.total.toFixed(1)} ms, commit ${figure.committed.toFixed(1)} ms, ${figure.mutations} mutations`);
    const m = mainThread(events);
    console.log(`  main thread: ${m.cpu.toFixed(1)} ms CPU in ${m.wall.toFixed(1)} ms of tasks`);
    console.log(
      '  trace:',
      traceSelfTimes(events, 0.5, 14)
        .map(([n, t]) => `${n} ${t.toFixed(1)}`)
        .join(', '),
    );
    // only what ran inside the measure, not its preparation
    const mark = (name) => events.find((e) => e.name === name && e.cat.includes('blink.user_timing'))?.ts;
    for (const [k, t] of selfTimes(profile, mark('bench:start'), mark('bench:end')).slice(0, TOP)) console.log(`  ${t.toFixed(2).padStart(8)}  ${k}`);
    await page.close();
  }
} finally {
  await bench.close();
}
