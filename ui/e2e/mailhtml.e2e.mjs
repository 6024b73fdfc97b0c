// Hostile letters mounted with the real cleaner and host in Chromium: nothing runs,
// nothing reaches the loopback tracker, no dialog, the page stays, only allowed
// elements remain. And every way of following a link ends at the opener.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Failure, eventually, expect, test } from './harness.mjs';
import { serveFixture } from './support/fixturePage.mjs';
import { startHitServer } from './support/hitServer.mjs';
import { checkHostileCorpus } from './support/hostileRun.mjs';
import { hostileCorpus } from '../letter/sanitise/hostile/corpus.mjs';

const fixture = join(dirname(fileURLToPath(import.meta.url)), 'mailhtml');

async function openLetterPage(page) {
  const url = await serveFixture(fixture);
  await page.goto(url);
  await page.waitForSelector('body[data-ready="yes"]', { state: 'attached' });
  return url;
}

for (const allowRemote of [false, true]) {
  test(`hostile letters stay inert in Chromium (remote content ${allowRemote ? 'shown' : 'blocked'})`, async ({ page }) => {
    const tracker = await startHitServer();
    try {
      await openLetterPage(page);
      const failures = await checkHostileCorpus(page, { origin: tracker.origin, hits: tracker.hits, allowRemote });
      if (failures.length) throw new Failure(failures.join('\n'));
    } finally {
      await tracker.close();
    }
  });
}

test('the hostile letter checks find the faults of an uncleaned letter', async ({ page }) => {
  const tracker = await startHitServer();
  try {
    await openLetterPage(page);
    const names = ['img onerror', 'plain picture', 'alert', 'host escape', 'svg onload', 'ping'];
    const samples = hostileCorpus.filter((sample) => names.includes(sample.name));
    const failures = await checkHostileCorpus(page, { origin: tracker.origin, hits: tracker.hits, samples, raw: true });
    const found = (name, what) => failures.some((f) => f.startsWith(`${name}: `) && f.includes(what));
    expect([
      found('img onerror', 'a script ran'),
      found('img onerror', 'keeps handler onerror'),
      found('plain picture', 'reached the tracker'),
      found('alert', 'dialogs: 1'),
      found('host escape', 'the host became fixed'),
      found('svg onload', 'element <svg> is not allowed'),
      found('ping', 'keeps ping'),
    ]).toEqual([true, true, true, true, true, true, true]);
  } finally {
    await tracker.close();
  }
});

test('a letter with remote content shown reaches the tracker, so the blocked run would see it', async ({ page }) => {
  const tracker = await startHitServer();
  try {
    await openLetterPage(page);
    await page.evaluate((origin) => window.__letter.mount(`<img src="${origin}/hit/shown">`, true), tracker.origin);
    await page.waitForFunction(() => document.querySelector('[data-mail-html]').shadowRoot.querySelector('img').complete);
    expect(tracker.hits).toEqual(['/hit/shown']);
  } finally {
    await tracker.close();
  }
});

test('a click, middle click, keyboard and drag on a letter link open the opener and leave the page', async ({ page }) => {
  const url = await openLetterPage(page);
  const popups = [];
  page.context().on('page', (p) => popups.push(p.url()));
  await page.evaluate(() =>
    window.__letter.mount(
      '<p><a id="web" href="https://example.com/x?a=1&amp;b=2" target="_blank">web</a></p>' +
        '<p><a id="mail" href="mailto:ana%ZZ@example.com?subject=x">mail</a></p>',
      false,
    ),
  );
  const web = page.locator('#mail-web');
  const target = 'https://example.com/x?a=1&b=2';
  const gestures = [
    ['click', () => web.click()],
    ['ctrl click', () => web.click({ modifiers: ['Control'] })],
    ['shift click', () => web.click({ modifiers: ['Shift'] })],
    ['middle click', () => web.click({ button: 'middle' })],
    [
      'enter',
      async () => {
        await web.focus();
        await page.keyboard.press('Enter');
      },
    ],
    ['drag', () => web.dragTo(page.locator('#drop'))],
  ];
  for (const [name, gesture] of gestures) {
    const before = (await page.evaluate(() => window.__letter.opened())).length;
    await gesture();
    const opened = await eventually(async () => {
      const now = await page.evaluate(() => window.__letter.opened());
      return now.length > before && now;
    }, `${name} to reach the opener`).catch(() => page.evaluate(() => window.__letter.opened()));
    if (opened.length !== before + 1 || opened[opened.length - 1] !== target) throw new Failure(`${name}: opened ${JSON.stringify(opened)}`);
    if (page.url() !== url) throw new Failure(`${name}: the page moved to ${page.url()}`);
  }
  await page.locator('#mail-mail').click();
  expect(await page.evaluate(() => window.__letter.mailto())).toEqual(['ana%ZZ@example.com']);
  expect(popups).toEqual([]);
  expect(page.url()).toBe(url);
});
