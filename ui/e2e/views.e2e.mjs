// The mail views on the demonstration mailbox, fixed clock and reduced motion.
import { fileURLToPath } from 'node:url';
import { eventually, expect, test } from './harness.mjs';

const docs = fileURLToPath(new URL('../../docs/', import.meta.url));

async function openDesk(open, page, query = 'transport=fake') {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open(query);
  await page.locator('[data-desk-grid] [data-message-drag]').first().waitFor();
}

test('views: the desk in both themes', async ({ open, page }) => {
  await openDesk(open, page);
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: `${docs}desk-dark.png` });
  await page.getByRole('button', { name: 'Tema' }).first().click();
  await eventually(async () => !(await page.evaluate(() => document.documentElement.classList.contains('dark'))), 'light theme');
  await page.screenshot({ path: `${docs}desk-light.png` });
});
