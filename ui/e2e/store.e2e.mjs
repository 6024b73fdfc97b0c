// The store against the demonstration source, in a real browser.
import { eventually, expect, test } from './harness.mjs';

const texts = (page, selector) => page.locator(selector).allInnerTexts();

test('the demonstration source shows its badge and three account tabs', async ({ open, page }) => {
  await open('transport=fake');
  await page.getByTestId('origin-badge').waitFor();
  expect(await page.getByTestId('origin-badge').innerText()).toBe('Origen simulado');
  expect(await page.getByTestId('account-tab').count()).toBe(3);
});

test('a delivery from the source arrives in the inbox', async ({ open, page }) => {
  await open('transport=fake');
  await page.getByTestId('message-row').first().waitFor();
  await page.evaluate(() => window.__pelmora.deliver());
  await eventually(async () => (await texts(page, '[data-testid=subject]')).includes('Llegó un correo del origen'),
    'the delivered message in the list');
  expect(await page.evaluate(() => window.__pelmora.stats().fetches)).toBeGreaterThan(0);
});

test('a failing push shows the sync error and a retry after the source recovers clears it', async ({ open, page }) => {
  await open('transport=fake&fail=push');
  await page.getByTestId('message-row').first().waitFor();
  await page.getByTestId('message-row').first().click({ button: 'right' });
  await page.locator('[role=menu] [data-menu-id="star"]').click();
  await page.clock.runFor(300);
  await page.getByTestId('sync-error').waitFor();
  expect(await page.getByTestId('sync-error').innerText()).toContain('No se pudo guardar');
  expect(await page.getByTestId('sync-error').getAttribute('title')).toContain('El origen no respondió (push)');
  expect(await page.evaluate(() => window.__pelmora.pending())).toBe(1);
  await page.evaluate(() => window.__pelmora.fail('none'));
  await page.evaluate(() => window.__pelmora.retry());
  await page.getByTestId('sync-error').waitFor({ state: 'detached' });
  expect(await page.evaluate(() => window.__pelmora.pending())).toBe(0);
});
