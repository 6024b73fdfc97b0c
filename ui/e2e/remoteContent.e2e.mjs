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
    return route.fulfill({ status: 200, contentType: 'image/gif', body: gif });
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
  await page.keyboard.press('Escape');
  await eventually(async () => (await sheet(page).count()) === 0, 'the sheet closed');

  // Another letter of the same sender, opened afresh: its pictures load with no click.
  hits.length = 0;
  await openLetter(open, page, 'msg-0057');
  await eventually(() => hits.length === 2, 'the next letter fetched its pictures without a click');
  expect(await banner(page).getAttribute('data-state')).toBe('allowed');
  expect((await remotePictures(page)).length).toBe(2);
});
