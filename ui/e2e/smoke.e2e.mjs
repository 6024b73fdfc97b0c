import { expect, test } from './harness.mjs';

test('the page loads and names the product', async ({ open, page }) => {
  await open();
  expect(await page.title()).toBe('Pelmora');
  expect(await page.locator('html').getAttribute('lang')).toBe('es');
});
