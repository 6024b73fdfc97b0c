// A newsletter of the demonstration mailbox in the letter sheet: its remote pictures are
// held back, shown for that letter, then always shown for the sender by the quick rule.
// The newsletter's server is answered in the browser, so nothing leaves the machine.
import { eventually, expect, test } from './harness.mjs';

const site = 'https://envios.boletinera.example';
const gif = Buffer.from('R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==', 'base64');

async function recordSite(page) {
  const hits = [];
  await page.route(`${site}/**`, (route) => {
    hits.push(new URL(route.request().url()).pathname);
    return route.fulfill({ status: 200, contentType: 'image/gif', headers: { 'Cache-Control': 'no-store' }, body: gif });
  });
  return hits;
}

const sheet = (page) => page.getByTestId('letter-sheet');
const banner = (page) => sheet(page).locator('.remote-banner');
const remotePictures = (page) =>
  sheet(page)
    .locator('[data-mail-html]')
    .evaluate((host) => [...host.shadowRoot.querySelectorAll('img')].map((img) => img.getAttribute('src') ?? '').filter((src) => src.startsWith('https:')));

async function openLetter(open, page, id) {
  await open(`transport=fake&open=${id}`);
  await sheet(page).locator('[data-mail-html]').waitFor();
  expect(
    await sheet(page)
      .locator('[data-mail-html]')
      .evaluate((host) => host.shadowRoot.textContent),
  ).toContain('Recibís este correo');
}

test('letter: remote pictures are blocked, shown for one letter, then allowed for the sender by the quick rule', async ({ open, page }) => {
  const hits = await recordSite(page);
  await openLetter(open, page, 'msg-0032');
  await page.waitForTimeout(300);
  expect(await banner(page).getAttribute('data-state')).toBe('blocked');
  expect(await remotePictures(page)).toEqual([]);
  expect(hits).toEqual([]);

  await banner(page).getByRole('button', { name: 'Mostrar contenido' }).click();
  await eventually(() => hits.length === 2, 'both remote pictures fetched');
  expect(hits.sort()).toEqual(['/img/cabecera.png', '/t/abrio.gif']);
  expect(await banner(page).getAttribute('data-state')).toBe('allowed');

  await banner(page).getByRole('button', { name: 'Mostrar siempre lo de este remitente' }).click();
  await banner(page).getByRole('button', { name: 'Dejar de mostrar siempre' }).waitFor();

  // Drawn afresh in a floating panel, the letter has no choice of its own: the sender's rule shows its pictures.
  await sheet(page).getByRole('button', { name: 'Abrir en una ventana' }).click();
  const panel = page.getByTestId('letter-panel');
  await panel.locator('[data-mail-html]').waitFor();
  expect(await panel.locator('.remote-banner').getAttribute('data-state')).toBe('allowed');
  const shown = await panel
    .locator('[data-mail-html]')
    .evaluate((host) => [...host.shadowRoot.querySelectorAll('img')].map((img) => new URL(img.getAttribute('src') ?? '', 'x:/').pathname));
  expect(shown).toEqual(['/img/cabecera.png', '/t/abrio.gif']);
});
