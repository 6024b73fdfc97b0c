#!/usr/bin/env node
// Chromium's performance trace of one mount of each view (and of the floor list): the main
// thread's time per kind of work (script, compiling, style, layout, paint), to see what a view
// costs beside its script.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startPageBench } from '../page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const bench = await startPageBench(here, { esbuild: { jsx: 'automatic' } });
const KINDS = {
  FunctionCall: 'script',
  EvaluateScript: 'script',
  TimerFire: 'script',
  FireAnimationFrame: 'script',
  EventDispatch: 'script',
  'v8.compile': 'compile',
  'v8.compileModule': 'compile',
  'V8.CompileCode': 'compile',
  UpdateLayoutTree: 'style',
  RecalculateStyles: 'style',
  Layout: 'layout',
  PrePaint: 'paint',
  Paint: 'paint',
  Layerize: 'paint',
  UpdateLayer: 'paint',
  CompositeLayers: 'paint',
  MajorGC: 'gc',
  MinorGC: 'gc',
};

async function traced(page, run) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
  await cdp.send('Tracing.start', { categories: 'devtools.timeline,v8,disabled-by-default-devtools.timeline', transferMode: 'ReportEvents' });
  const figure = await run();
  await cdp.send('Tracing.end');
  await done;
  // the renderer's main thread: the one that ran the most script
  const byThread = new Map();
  for (const e of events) if (e.ph === 'X' && e.name === 'FunctionCall') byThread.set(`${e.pid}:${e.tid}`, (byThread.get(`${e.pid}:${e.tid}`) ?? 0) + (e.dur ?? 0));
  const thread = [...byThread].sort((a, b) => b[1] - a[1])[0]?.[0];
  const totals = {};
  // only outermost events of each kind count, so nested ones are not added twice
  const open = [];
  for (const e of events.filter((x) => x.ph === 'X' && `${x.pid}:${x.tid}` === thread && KINDS[x.name]).sort((a, b) => a.ts - b.ts)) {
    const kind = KINDS[e.name];
    while (open.length && open[open.length - 1].end <= e.ts) open.pop();
    if (!open.some((o) => o.kind === kind)) totals[kind] = (totals[kind] ?? 0) + e.dur / 1000;
    open.push({ kind, end: e.ts + e.dur });
  }
  return { figure, totals };
}

try {
  for (const mode of ['month', 'week']) {
    for (const kind of ['page', 'floor']) {
      const page = await bench.open({ viewport: { width: 1440, height: 900 }, timezoneId: 'Europe/Madrid' });
      const { figure, totals } = await traced(page, () => page.evaluate(([k, m]) => window.__bench.mount(k, m), [kind, mode]));
      const parts = Object.entries(totals)
        .sort((a, b) => b[1] - a[1])
        .map(([k, ms]) => `${k} ${ms.toFixed(1)}`)
        .join(', ');
      console.log(`${mode} ${kind}: ${figure.total.toFixed(1)} ms; ${parts}`);
      await page.close();
    }
  }
} finally {
  await bench.close();
}
