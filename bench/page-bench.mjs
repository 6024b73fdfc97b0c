// What every page benchmark shares: build the bench page with ui/'s own Vite, serve it on
// loopback, open it in headless Chromium, and the statistics the tables print.
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ui = resolve(dirname(fileURLToPath(import.meta.url)), '../ui');
const require = createRequire(resolve(ui, 'package.json'));
const { build, preview } = await import(require.resolve('vite'));
const { chromium } = require('playwright-core');

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
export const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

/**
 * A CPU profile's self time per function (ms), most first; a sample counts until the next one.
 * `from` and `to` (µs, the trace's clock) keep only the samples taken between them.
 */
export function selfTimes(profile, from = -Infinity, to = Infinity) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const dt = profile.timeDeltas;
  let at = profile.startTime;
  for (let i = 0; i < profile.samples.length; i++) {
    at += dt[i];
    if (at < from || at > to) continue;
    const f = byId.get(profile.samples[i]).callFrame;
    const key = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + (dt[i + 1] ?? 0) / 1000);
  }
  return [...self].sort((a, b) => b[1] - a[1]);
}

/**
 * Self time (ms) by trace event name on the page's main thread, most first: a nested event's
 * time goes to it, not to the one around it. Names under `least` ms are left out; at most `most`.
 */
export function traceSelfTimes(events, least, most) {
  const named = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const main = events.filter((e) => e.ph === 'X' && (!named || (e.pid === named.pid && e.tid === named.tid))).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const self = new Map();
  const stack = [];
  for (const e of main) {
    while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= e.ts) stack.pop();
    const parent = stack[stack.length - 1];
    if (parent) self.set(parent.name, (self.get(parent.name) ?? 0) - e.dur / 1000);
    self.set(e.name, (self.get(e.name) ?? 0) + e.dur / 1000);
    stack.push(e);
  }
  return [...self]
    .filter(([, t]) => t > least)
    .sort((a, b) => b[1] - a[1])
    .slice(0, most);
}

// `config` adds to the Vite build (jsx mode, aliases); the page is built into root/dist.
export async function startPageBench(root, config = {}) {
  const outDir = resolve(root, 'dist');
  await build({ root, configFile: false, logLevel: 'error', ...config, build: { ...config.build, outDir, emptyOutDir: true } });
  const server = await preview({ root, configFile: false, logLevel: 'warn', build: { outDir }, preview: { host: '127.0.0.1', port: 0 } });
  const url = server.resolvedUrls.local[0];
  let browser;
  try {
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
    });
  } catch (e) {
    await new Promise((r) => server.httpServer.close(r));
    throw e;
  }
  return {
    // a fresh page, loaded and ready once it has set window.__bench; `search` is added to its address
    async open({ search = '', ...options } = {}) {
      const page = await browser.newPage(options);
      await page.goto(url + search);
      await page.waitForFunction(() => window.__bench);
      return page;
    },
    async close() {
      await browser.close();
      await new Promise((r) => server.httpServer.close(r));
    },
  };
}
