#!/usr/bin/env node
// The drags alone: a month chip dragged over the cells and a sweep down the week's slots, each in a
// fresh page right after the view's first mount (as run.mjs measures them) and after the page has
// settled (its idle work done). Other trees given as arguments run in the same browser, alternated
// with this one (`node bench/calendar/drag.mjs /path/to/old/tree`). Per gesture and tree: the
// main thread's time per move and its frame, median, p95, max and how many went over a frame.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { median, p95, startPageBench } from '../page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.BENCH_RUNS ?? 10);
// moves per gesture and page
const MOVES = Number(process.env.BENCH_MOVES ?? 20);
// BENCH_CASES=fresh measures one of fresh and settled only
const CASES = (process.env.BENCH_CASES ?? 'fresh,settled').split(',');
// BENCH_CPU=0 leaves out the trace that gives each frame's CPU time on the main thread
const CPU = process.env.BENCH_CPU !== '0';
const FRAME = 1000 / 60;
const VIEW = {
  viewport: { width: 1440, height: 900 },
  timezoneId: 'Europe/Madrid',
};
const trees = [here, ...process.argv.slice(2).map((p) => resolve(p, 'bench/calendar'))];

/**
 * Runs `gesture` under Chromium's trace and returns the main thread's CPU time of each of the last
 * `n` frames (the task that runs a frame's animation callbacks, style, layout, paint and commit):
 * unlike the wall time, it hardly moves with the machine's load.
 */
async function frameCpu(page, n, gesture) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
  await cdp.send('Tracing.start', { categories: 'toplevel,devtools.timeline,v8', transferMode: 'ReportEvents' });
  const wall = await gesture();
  await cdp.send('Tracing.end');
  await done;
  await cdp.detach();
  const byThread = new Map();
  for (const e of events)
    if (e.ph === 'X' && e.name === 'FunctionCall') byThread.set(`${e.pid}:${e.tid}`, (byThread.get(`${e.pid}:${e.tid}`) ?? 0) + (e.dur ?? 0));
  const thread = [...byThread].sort((a, b) => b[1] - a[1])[0]?.[0];
  const mine = events.filter((e) => e.ph === 'X' && `${e.pid}:${e.tid}` === thread).sort((a, b) => a.ts - b.ts);
  const tasks = mine.filter((e) => e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask');
  const frames = mine
    .filter((e) => e.name === 'FireAnimationFrame')
    .map((f) => tasks.findLast((t) => t.ts <= f.ts && f.ts < t.ts + t.dur))
    .filter((t, i, all) => t && all.indexOf(t) === i);
  return { wall, cpu: frames.slice(-n).map((t) => (t.tdur ?? t.dur) / 1000) };
}

const benches = [];
// rows[name][tree]: every frame of every run, and each frame's place in its gesture
const rows = new Map();
const put = (name, tree, frames, cpu) => {
  if (!rows.has(name))
    rows.set(
      name,
      trees.map(() => ({ frames: [], byMove: [], cpu: [] })),
    );
  const r = rows.get(name)[tree];
  r.frames.push(...frames);
  r.cpu.push(...cpu);
  frames.forEach((ms, i) => (r.byMove[i] ??= []).push(ms));
};
try {
  for (const root of trees) benches.push(await startPageBench(root, { esbuild: { jsx: 'automatic' } }));
  for (let run = 0; run < RUNS; run++) {
    const order = trees.map((_, i) => i);
    if (run % 2) order.reverse();
    for (const mode of ['month', 'week'])
      for (const tree of order)
        for (const kind of CASES) {
          const page = await benches[tree].open(VIEW);
          await page.evaluate(() => window.__bench.prepare());
          await page.evaluate((m) => window.__bench.mount('page', m), mode);
          if (kind === 'settled') await page.evaluate(() => window.__bench.quiet());
          const gesture = () => page.evaluate(([m, n]) => (m === 'month' ? window.__bench.dragFrames(n) : window.__bench.sweepFrames(n)), [mode, MOVES]);
          const { wall, cpu } = CPU ? await frameCpu(page, MOVES, gesture) : { wall: await gesture(), cpu: [] };
          put(`${mode === 'month' ? 'month drag' : 'week sweep'} ${kind}`, tree, wall, cpu);
          await page.close();
        }
  }
} finally {
  for (const bench of benches) await bench.close();
}

const ms = (x) => x.toFixed(1);
console.log(
  `${RUNS} runs of ${MOVES} moves per gesture; ms per move and its frame (one frame is ${ms(FRAME)}): wall, and the main thread's CPU time of the frame's task`,
);
for (const [name, perTree] of rows)
  perTree.forEach((r, i) => {
    const xs = r.frames;
    // a sweep goes down from 08:00, so it has at most 32 slots to enter
    if (xs.length === 0) return console.log(`${name.padEnd(19)} no frames: more moves than the gesture can make`);
    const over = xs.filter((x) => x > FRAME).length;
    const slowest = r.byMove
      .map((m, k) => [k, median(m)])
      .sort((a, b) => b[1] - a[1])
      .slice(0, 3)
      .map(([k, m]) => `#${k} ${ms(m)}`)
      .join(', ');
    const cpu = r.cpu.length
      ? `; CPU median ${ms(median(r.cpu))}, p95 ${ms(p95(r.cpu))}, max ${ms(Math.max(...r.cpu))}, over ${r.cpu.filter((x) => x > FRAME).length}`
      : '';
    console.log(
      `${name.padEnd(19)} ${trees.length > 1 ? `${resolve(trees[i], '../..')} ` : ''}wall median ${ms(median(xs))}, p95 ${ms(p95(xs))}, max ${ms(Math.max(...xs))}, over a frame ${over} of ${xs.length}${cpu}; slowest moves (wall median) ${slowest}`,
    );
  });
