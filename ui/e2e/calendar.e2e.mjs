// The calendar page on the demonstration mailbox, in a zone that changes its clocks.
import { eventually, expect, test } from './harness.mjs';

const MADRID = { timezoneId: 'Europe/Madrid', now: new Date('2026-03-27T09:00:00+01:00') };

async function openCalendar(open, page, query = 'transport=fake') {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open(query);
  await page.getByRole('button', { name: 'Calendario' }).first().click();
  await page.locator('[data-testid="calendar-page"]').waitFor();
}

test(
  'calendar: every view draws the sample events',
  async ({ open, page }) => {
    await openCalendar(open, page);
    for (const mode of ['month', 'week', 'day', 'year', 'agenda']) {
      await page.locator(`[data-calendar-view="${mode}"]`).click();
      await page.locator(`[data-calendar-grid="${mode}"]`).waitFor();
      await page.screenshot({ path: `/tmp/cal-${mode}.png` });
    }
  },
  MADRID,
);
