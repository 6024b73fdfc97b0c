#!/usr/bin/env node
// The letter's cleaner plus the tracking count beside plain DOMPurify (default
// settings, no hooks) over 1,000 generated letters and one hostile megabyte, in
// one headless Chromium run. Prints medians and the ratio ours / DOMPurify.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { median, startPageBench, ui } from '../page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));

const RUNS = Number(process.env.BENCH_RUNS ?? 7);

// the page's own packages come from ui/
const bench = await startPageBench(here, {
  resolve: { alias: { dompurify: resolve(ui, 'node_modules/dompurify') } },
});
const results = {
  letters: { ours: [], dompurify: [] },
  hostile: { ours: [], dompurify: [] },
};
let facts;
const shapes = ['hostile', 'quote', 'sheets', 'sheets4'];
const cleaned = Object.fromEntries(shapes.map((shape) => [shape, { blocked: [], allowed: [], plain: [] }]));
try {
  const page = await bench.open();
  facts = await page.evaluate(() => ({
    letters: window.__bench.bytes('letters'),
    hostile: window.__bench.bytes('hostile'),
    trackers: window.__bench.trackers(),
  }));
  // one warm-up of each, then runs taking turns to go first
  for (const corpus of ['letters', 'hostile'])
    for (const kind of ['ours', 'dompurify']) await page.evaluate(([k, c]) => window.__bench.time(k, c), [kind, corpus]);
  for (let run = 0; run < RUNS; run++) {
    const order = run % 2 ? ['dompurify', 'ours'] : ['ours', 'dompurify'];
    for (const corpus of ['letters', 'hostile'])
      for (const kind of order) results[corpus][kind].push((await page.evaluate(([k, c]) => window.__bench.time(k, c), [kind, corpus])).ms);
  }
  // the cleaner alone, blocked and allowed taking turns, on each hostile shape
  for (const shape of shapes) for (const allow of [false, true, 'plain']) await page.evaluate(([sh, a]) => window.__bench.clean(sh, a), [shape, allow]);
  for (let run = 0; run < RUNS; run++)
    for (const shape of shapes)
      for (const allow of run % 2 ? [true, false, 'plain'] : [false, true, 'plain'])
        cleaned[shape][allow === 'plain' ? 'plain' : allow ? 'allowed' : 'blocked'].push(
          (await page.evaluate(([sh, a]) => window.__bench.clean(sh, a), [shape, allow])).ms,
        );
  await page.close();
} finally {
  await bench.close();
}

console.log(
  `runs: ${RUNS} (medians); 1,000 letters of ${(facts.letters / 1e6).toFixed(1)} MB with ${facts.trackers} remote references; hostile letter ${(facts.hostile / 1e6).toFixed(2)} MB`,
);
for (const corpus of ['letters', 'hostile']) {
  const ours = median(results[corpus].ours);
  const plain = median(results[corpus].dompurify);
  console.log(`${corpus.padEnd(8)} cleaner + count ${ours.toFixed(1)} ms, plain DOMPurify ${plain.toFixed(1)} ms, ratio ${(ours / plain).toFixed(2)}`);
}

console.log('the cleaner alone, remote content blocked / allowed (plain DOMPurify beside):');
const cleanMs = (shape, kind) => median(cleaned[shape][kind]);
for (const shape of shapes) {
  const blocked = cleanMs(shape, 'blocked');
  const allowed = cleanMs(shape, 'allowed');
  console.log(
    `${shape.padEnd(8)} blocked ${blocked.toFixed(1)} ms, allowed ${allowed.toFixed(1)} ms, ratio ${(blocked / allowed).toFixed(2)}; plain DOMPurify ${cleanMs(shape, 'plain').toFixed(1)} ms`,
  );
}
const growth = (kind) => (cleanMs('sheets4', kind) / cleanMs('sheets', kind)).toFixed(2);
console.log(`sheets 4N / N: blocked ${growth('blocked')}, allowed ${growth('allowed')}, plain DOMPurify ${growth('plain')}`);
