#!/usr/bin/env node
// Typing into compose with a 20 MB attachment and a 2,000-paragraph body, beside a plain
// controlled text area holding the same text, in one headless Chromium run; and the autosave.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { median, p95, startPageBench } from '../page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const KEYS = Number(process.env.BENCH_KEYS ?? 40);
const PARAGRAPHS = Number(process.env.BENCH_PARAGRAPHS ?? 2000);
const MEGABYTES = Number(process.env.BENCH_MB ?? 20);

const bench = await startPageBench(here, { esbuild: { jsx: 'automatic' } });
const keys = { compose: [], plain: [] };
const saves = { call: [], diff: [], ops: new Set() };
const compares = { json: [], check: [] };
try {
  for (let run = 0; run < RUNS; run++) {
    for (const kind of run % 2 ? ['plain', 'compose'] : ['compose', 'plain']) {
      const page = await bench.open({ viewport: { width: 760, height: 880 } });
      await page.evaluate(([k, p, mb]) => window.__bench.mount(k, p, mb), [kind, PARAGRAPHS, MEGABYTES]);
      for (let i = 0; i < KEYS; i++) keys[kind].push(await page.evaluate(([k, n]) => window.__bench.keystroke(k, n), [kind, i]));
      if (kind === 'compose') {
        for (let i = 0; i < 3; i++) {
          const c = await page.evaluate(() => window.__bench.compare());
          compares.json.push(c.json);
          compares.check.push(c.check);
          await page.evaluate((n) => window.__bench.keystroke('compose', n), i);
          const s = await page.evaluate(() => window.__bench.autosave());
          saves.call.push(s.call);
          saves.diff.push(s.diff);
          saves.ops.add(s.ops.join(', '));
        }
      }
      await page.close();
    }
  }
} finally {
  await bench.close();
}
const f = (x) => x.toFixed(1);
console.log(`body: ${PARAGRAPHS} paragraphs, attachment: ${MEGABYTES} MB, runs: ${RUNS}, keystrokes per run: ${KEYS}; ms from the input event to two frames later`);
const line = (name, xs) => {
  const work = xs.map((x) => x.work);
  const total = xs.map((x) => x.total);
  console.log(`${name} work median ${f(median(work))}, p95 ${f(p95(work))}; to two frames median ${f(median(total))}, p95 ${f(p95(total))}`);
};
line('compose keystroke  ', keys.compose);
line('plain text area    ', keys.plain);
console.log(`ratio compose/plain (work medians) ${(median(keys.compose.map((x) => x.work)) / median(keys.plain.map((x) => x.work))).toFixed(2)}; a frame is 16.7 ms`);
console.log(`autosave: the call (compare and put the draft) median ${f(median(saves.call))} ms; the difference its save writes median ${f(median(saves.diff))} ms: ${[...saves.ops].join(' | ')}`);
console.log(`draft comparison after a keystroke: whole JSON texts median ${f(median(compares.json))} ms, the check used now median ${f(median(compares.check))} ms`);
