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
