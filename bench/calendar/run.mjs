#!/usr/bin/env node
// The calendar's month and week views over 5,000 events (200 repeating series) beside a floor
// that lists the same occurrences, in one headless Chromium run. Each view is timed three ways:
// mounted in a fresh page, switched to from the other view the first time (its window unfolded
// then), and switched to again (window kept). Each figure is the median time until the frame
// that shows it has been drawn, and in brackets until two frames later; then the main thread's
// time per frame of a chip drag (month) and of a sweep over the slots (week), median and p95.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { median, p95, startPageBench } from '../page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const MODES = ['month', 'week'];
const OTHER = { month: 'week', week: 'month' };
const KINDS = ['fresh', 'opened', 'floor', 'switch', 'again'];
// BENCH_NEXT_FRAME=1: each change runs in a task and is timed until the next frame is drawn (the older measure)
const VIEW = { viewport: { width: 1440, height: 900 }, timezoneId: 'Europe/Madrid', search: process.env.BENCH_NEXT_FRAME === '1' ? '?next-frame' : '' };

const bench = await startPageBench(here, { esbuild: { jsx: 'automatic' } });
const results = {};
const put = (r, kind, figure) => {
  r[kind].painted.push(figure.painted);
  r[kind].total.push(figure.total);
};
// the measure's own floor: nothing changed, and one attribute of the page's root toggled
const floor = { empty: [], trivial: [] };
try {
  {
    const page = await bench.open(VIEW);
    for (let i = 0; i < 10; i++) for (const kind of ['empty', 'trivial']) floor[kind].push(await page.evaluate((t) => window.__bench.nothing(t), kind === 'trivial'));
    await page.close();
  }
  for (const mode of MODES) {
    const r = (results[mode] = { ...Object.fromEntries(KINDS.map((k) => [k, { painted: [], total: [] }])), drag: [], elements: 0 });
    for (let run = 0; run < RUNS; run++) {
      for (const kind of run % 2 ? ['floor', 'opened', 'fresh', 'switch'] : ['fresh', 'floor', 'switch', 'opened']) {
        const page = await bench.open(VIEW);
        if (kind === 'switch') {
          // what the page unfolds ahead in idle time is done before each timed switch
          await page.evaluate((m) => window.__bench.mount('page', m), OTHER[mode]);
          await page.evaluate(() => window.__bench.quiet());
          put(r, 'switch', await page.evaluate((m) => window.__bench.switchTo(m), mode));
          await page.evaluate((m) => window.__bench.switchTo(m), OTHER[mode]);
          await page.evaluate(() => window.__bench.quiet());
          put(r, 'again', await page.evaluate((m) => window.__bench.switchTo(m), mode));
        } else if (kind === 'opened') {
          await page.evaluate((m) => window.__bench.openMailView(m), mode);
          await page.evaluate(() => window.__bench.prepare());
          put(r, 'opened', await page.evaluate((m) => window.__bench.mount('page', m, true), mode));
        } else {
          await page.evaluate(() => window.__bench.prepare());
          const figure = await page.evaluate(([k, m]) => window.__bench.mount(k, m), [kind === 'fresh' ? 'page' : 'floor', mode]);
          put(r, kind, figure);
          if (kind === 'fresh') {
            r.elements = figure.elements;
            r.drag.push(...(await page.evaluate((m) => (m === 'month' ? window.__bench.dragFrames() : window.__bench.sweepFrames()), mode)));
          }
        }
        await page.close();
      }
    }
  }
} finally {
  await bench.close();
}

const ms = (xs) => median(xs).toFixed(1);
console.log(
  `measure: ${VIEW.search ? 'each change in a task, timed until the next frame is drawn' : "each change at a frame's start, timed to the end of that frame's rendering"}; ` +
    `an empty change ${ms(floor.empty.map((f) => f.painted))}, one attribute ${ms(floor.trivial.map((f) => f.painted))}` +
    (VIEW.search ? '' : ` (the next frame on time in ${[...floor.empty, ...floor.trivial].filter((f) => f.beats === 1).length} of ${floor.empty.length + floor.trivial.length})`),
);
console.log(`events: 5000 (200 repeating), runs: ${RUNS}; medians in ms until the frame is drawn [until two frames later]`);
for (const mode of MODES) {
  const r = results[mode];
  const ratio = median(r.fresh.painted) / median(r.floor.painted);
  console.log(
    `${mode.padEnd(6)} fresh page ${ms(r.fresh.painted)} [${ms(r.fresh.total)}], opened from the mail view ${ms(r.opened.painted)} [${ms(r.opened.total)}], floor list ${ms(r.floor.painted)} [${ms(r.floor.total)}], ratio ${ratio.toFixed(2)}; ` +
      `switched to ${ms(r.switch.painted)} [${ms(r.switch.total)}], again ${ms(r.again.painted)} [${ms(r.again.total)}]; ${r.elements} elements`,
  );
  const gesture = mode === 'month' ? 'drag' : 'sweep';
  if (r.drag.length)
    console.log(
      `${mode.padEnd(6)} ${gesture} frame median ${median(r.drag).toFixed(1)}, p95 ${p95(r.drag).toFixed(1)}, max ${Math.max(...r.drag).toFixed(1)}, ` +
        `over a frame ${r.drag.filter((x) => x > 1000 / 60).length} of ${r.drag.length} (one frame is 16.7; bench/calendar/drag.mjs times the drags alone)`,
    );
}
