#!/usr/bin/env node
// Where a press of "Traer más antiguos" spends the page's CPU: the whole page over a scripted
// shell (ui/app/bench/pagingPage.tsx) in headless Chromium, pressed as bench/sync presses it until the folder is
// done, under the CPU profiler and a trace. BENCH_LETTERS sizes the inbox (2,000). The page it
// builds (dist) is what webkit.py opens in WebKit, under JSC's sampling profiler.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { selfTimes, startPageBench, traceSelfTimes, ui } from '../../page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const LETTERS = Number(process.env.BENCH_LETTERS ?? 2000);
const TOP = Number(process.env.PROFILE_TOP ?? 40);
const require = createRequire(resolve(ui, 'package.json'));
const tailwindcss = (await import(require.resolve('@tailwindcss/vite'))).default;

// The program's own page, its entry swapped for the probe's.
const appPage = readFileSync(resolve(ui, 'index.html'), 'utf8');
if (!appPage.includes('./app/main.tsx')) throw new Error("ui/index.html no longer names ./app/main.tsx");
writeFileSync(resolve(here, 'index.html'), appPage.replace('./app/main.tsx', './main.ts'));

const bench = await startPageBench(here, {
  plugins: [tailwindcss()],
  esbuild: { jsx: 'automatic' },
  build: { minify: false },
});

/** Inclusive time per function (a function counted once per sample however deep it recurses). */
function totalTimes(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const total = new Map();
  const dt = profile.timeDeltas;
  for (let i = 0; i < profile.samples.length; i++) {
    const seen = new Set();
    for (let id = profile.samples[i]; id !== undefined; id = parent.get(id)) {
      const f = byId.get(id).callFrame;
      const key = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
      if (seen.has(key)) continue;
      seen.add(key);
      total.set(key, (total.get(key) ?? 0) + (dt[i + 1] ?? 0) / 1000);
    }
  }
  return [...total].sort((a, b) => b[1] - a[1]);
}

try {
  const page = await bench.open({
    viewport: { width: 1440, height: 900 },
    search: `?letters=${LETTERS}`,
  });
  page.on('pageerror', (e) => console.log('page error:', e.message));
  const button = page.getByRole('button', { name: 'Traer más antiguos' });
  await button.waitFor({ timeout: 60_000 });
  await page.waitForTimeout(1500);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
  const traced = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
  await cdp.send('Tracing.start', {
    categories: 'devtools.timeline,v8.execute,blink.user_timing,__metadata',
    transferMode: 'ReportEvents',
  });
  await cdp.send('Profiler.start');
  // bench/sync/screen.py's watcher, as it runs there: a tick on every change of the page
  await page.evaluate(() => {
    const subjects = () => [...document.querySelectorAll('button.env [data-testid="subject"]')].map((e) => e.textContent);
    const unread = () => {
      const e = document.querySelector('.rail__unread');
      return e ? parseInt(e.textContent.replace(/\D/g, ''), 10) || 0 : 0;
    };
    window.__screenTicks = 0;
    const screenTick = () => {
      window.__screenTicks++;
      const newest = subjects().includes('Carta número 5000 del banco de pruebas');
      return [newest, unread(), document.querySelector('[data-older-done]'), document.querySelector('[data-desk-older] button')];
    };
    new MutationObserver(screenTick).observe(document.body, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['disabled'],
      characterData: true,
    });
  });
  const t0 = Date.now();
  // pressed from inside the page as soon as the button is back, as bench/sync's page does
  const presses = await page.evaluate(
    () =>
      new Promise((done) => {
        let n = 0;
        const tick = () => {
          if (document.body.textContent.includes('No hay más correo en esta carpeta')) return done(n);
          const b = [...document.querySelectorAll('button')].find((x) => x.textContent.includes('Traer más antiguos'));
          if (b && !b.disabled && b.getAttribute('aria-busy') !== 'true') {
            n++;
            b.click();
          }
          setTimeout(tick, 5);
        };
        tick();
      }),
  );
  const wall = Date.now() - t0;
  console.log(`screen.py's watcher: ${await page.evaluate(() => window.__screenTicks)} ticks`);
  const { profile } = await cdp.send('Profiler.stop');
  await cdp.send('Tracing.end');
  await traced;
  console.log(
    `${LETTERS} letters: ${presses} presses in ${wall} ms; shell commands not scripted: ${await page.evaluate(() => [...window.__unknown].join(' '))}`,
  );
  console.log(
    'trace (main thread, self ms):',
    traceSelfTimes(events, 5, 16)
      .map(([n, t]) => `${n} ${t.toFixed(0)}`)
      .join(', '),
  );
  // How much of the page a press re-styles and lays out: Blink's own counts on the trace's events.
  const styled = events.filter((e) => e.name === 'UpdateLayoutTree' && e.args?.elementCount !== undefined).map((e) => e.args.elementCount);
  const laidOut = events.filter((e) => e.name === 'Layout' && e.args?.beginData?.dirtyObjects !== undefined).map((e) => e.args.beginData);
  const sum = (xs) => xs.reduce((a, b) => a + b, 0);
  console.log(
    `paints: ${events.filter((e) => e.name === 'Paint').length}; style: ${styled.length} recalcs, ${sum(styled)} elements ` +
      `(largest ${Math.max(0, ...styled)}); layout: ${laidOut.length} passes, ${sum(laidOut.map((d) => d.dirtyObjects))} objects ` +
      `(largest pass ${Math.max(0, ...laidOut.map((d) => d.dirtyObjects))} of ${Math.max(0, ...laidOut.map((d) => d.totalObjects))})`,
  );
  console.log('self:');
  for (const [k, t] of selfTimes(profile).slice(0, TOP)) console.log(`  ${t.toFixed(1).padStart(8)}  ${k}`);
  console.log('total:');
  const all = totalTimes(profile);
  if (process.env.PROFILE_ALL) {
    const { writeFileSync } = await import('node:fs');
    writeFileSync(process.env.PROFILE_ALL, JSON.stringify(profile));
  }
  for (const [k, t] of all.slice(0, TOP * 2)) console.log(`  ${t.toFixed(1).padStart(8)}  ${k}`);
  console.log('components and selectors:');
  for (const [k, t] of all.filter(([k]) => /^[A-Z]|^use|Counts|count|select/.test(k)).slice(0, TOP)) console.log(`  ${t.toFixed(1).padStart(8)}  ${k}`);
} finally {
  await bench.close();
}
