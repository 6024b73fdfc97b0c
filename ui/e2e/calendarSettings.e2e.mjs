// The calendar's settings section on the demonstration mailbox: what is chosen there shows on the calendar page.
import { eventually, expect, test } from './harness.mjs';

const MADRID = { timezoneId: 'Europe/Madrid', now: new Date('2026-03-27T09:00:00+01:00') };

async function openCalendarSettings(open, page) {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open('transport=fake');
  await page.locator('[data-app-spine]').getByRole('button', { name: 'Ajustes' }).click();
  await page.locator('[data-settings-nav] [data-settings-section="calendar"]').click();
  await page.locator('select[data-calendar-country]').waitFor();
}

async function openCalendarPage(page) {
  await page.locator('[data-app-spine]').getByRole('button', { name: 'Calendario' }).click();
  await page.locator('[data-testid="calendar-page"]').waitFor();
}

test(
  'calendar settings: a user holiday added there marks its day, and the chosen paper dresses the grid',
  async ({ open, page }) => {
    await openCalendarSettings(open, page);
    const manual = page.getByRole('region', { name: 'Feriados propios' });
    const adder = manual.locator('form').last();
    await adder.getByLabel('Fecha', { exact: true }).fill('30/03/2026');
    await adder.getByLabel('Nombre').fill('Puente del gremio');
    await adder.getByRole('button', { name: 'Agregar' }).click();
    await manual.locator('[data-manual-holiday]', { hasText: 'Puente del gremio' }).waitFor();
    await page.locator('[data-calendar-style="papel"]').click();
    await openCalendarPage(page);
    expect(await page.locator('[data-testid="calendar-page"]').getAttribute('class')).toContain('cal--papel');
    const cell = page.locator('[data-day="2026-03-30"]');
    await eventually(async () => (await cell.getAttribute('data-holiday')) !== null, 'the user holiday on its day');
    expect(await cell.getAttribute('title')).toBe('Puente del gremio');
  },
  MADRID,
);

test(
  'calendar settings: a place stored by community before Spain went by province keeps its forecast',
  async ({ open, page }) => {
    await page.addInitScript(() => {
      const at = Date.parse('2026-03-27T08:50:00+01:00');
      const details = { humidity: 60, pressure: 1018, uv: 5, fog: 0, wind: 3, windDirection: 90 };
      const forecast = { fetchedAt: at, now: null, days: [{ date: '2026-03-28', min: 12, max: 24, symbol: 'clearsky_day', icon: 'clear-day', details }] };
      // Seville, the capital of Andalusia.
      localStorage.setItem('pelmora.weather.v2:37.3891,-5.9845', JSON.stringify({ fetchedAt: at, forecast }));
    });
    await openCalendarSettings(open, page);
    await page.evaluate(() => window.__pelmora.settings({ weatherEnabled: true, weatherCountry: 'ES', weatherPlace: 'Andalusia', weatherDetails: true }));
    const place = page.getByRole('region', { name: 'Clima' }).getByRole('combobox', { name: 'Lugar' });
    expect(await place.inputValue()).toBe('Seville');
    await openCalendarPage(page);
    const mark = page.locator('[data-day="2026-03-28"] [data-weather-day]');
    await mark.waitFor();
    await mark.click();
    const panel = page.locator('[data-weather-panel]');
    await panel.waitFor();
    expect(await panel.innerText()).toContain('España · Sevilla');
  },
  MADRID,
);
