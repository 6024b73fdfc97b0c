// A small test harness over playwright-core and Debian's Chromium.
// Test files register cases with `test(name, fn)`; run.mjs imports them and calls `runAll`.
import { chromium } from 'playwright-core';

const cases = [];

/** Registers one end-to-end case. `fn` receives { page, open, baseUrl, browser }. */
export function test(name, fn, options = {}) {
  cases.push({ name, fn, options });
}

export const CHROMIUM_PATH = '/usr/bin/chromium';
export const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'];

/** The fixed instant every page starts from unless a case asks for another. */
export const FIXED_NOW = new Date('2026-03-18T10:30:00');

export async function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS, headless: true });
}

export class Failure extends Error {}

/** Minimal assertions that keep the harness free of extra packages. */
export function expect(actual) {
  const fail = (what) => {
    throw new Failure(`${what}\n  actual: ${JSON.stringify(actual)}`);
  };
  return {
    toBe(expected) {
      if (actual !== expected) fail(`expected ${JSON.stringify(expected)}`);
    },
    toEqual(expected) {
      if (JSON.stringify(actual) !== JSON.stringify(expected)) fail(`expected ${JSON.stringify(expected)}`);
    },
    toContain(part) {
      if (!String(actual).includes(part)) fail(`expected to contain ${JSON.stringify(part)}`);
    },
    notToContain(part) {
      if (String(actual).includes(part)) fail(`expected not to contain ${JSON.stringify(part)}`);
    },
    toBeTruthy() {
      if (!actual) fail('expected a truthy value');
    },
    toBeGreaterThan(n) {
      if (!(actual > n)) fail(`expected more than ${n}`);
    },
  };
}

/** Waits until `probe` answers truthy (polling), or fails with `what`. */
// A generous ceiling: a loaded two-core machine can take seconds for what is instant here.
export async function eventually(probe, what, timeoutMs = 20_000) {
  const until = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > until) throw new Failure(`timed out waiting for ${what} (last: ${String(last)})`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export async function runAll({ baseUrl, filter, screenshotsDir }) {
  const browser = await launchBrowser();
  let passed = 0;
  let failed = 0;
  try {
    for (const c of cases) {
      if (filter && !c.name.includes(filter)) continue;
      const context = await browser.newContext({
        viewport: c.options.viewport ?? { width: 1440, height: 900 },
        locale: 'es-AR',
        timezoneId: c.options.timezoneId ?? 'America/Argentina/Buenos_Aires',
      });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      const open = async (query = '', { now = c.options.now ?? FIXED_NOW } = {}) => {
        await page.clock.install({ time: now });
        await page.goto(`${baseUrl}/index.html${query ? `?${query.replace(/^\?/, '')}` : ''}`);
        return page;
      };
      const started = Date.now();
      try {
        await c.fn({ page, open, baseUrl, browser, errors });
        if (errors.length && !c.options.allowPageErrors) throw new Failure(`page errors: ${errors.join('; ')}`);
        passed++;
        console.log(`  ok   ${c.name} (${Date.now() - started} ms)`);
      } catch (error) {
        failed++;
        console.log(
          `  FAIL ${c.name}\n    ${String(error?.stack ?? error)
            .split('\n')
            .join('\n    ')}`,
        );
        if (screenshotsDir) {
          const file = `${screenshotsDir}/${c.name.replace(/[^a-z0-9]+/gi, '-')}.png`;
          await page.screenshot({ path: file }).catch(() => {});
          console.log(`    screenshot: ${file}`);
        }
      } finally {
        await context.close();
      }
    }
  } finally {
    await browser.close();
  }
  return { passed, failed };
}
