// The letter view on the demonstration mailbox: the sheet, the risk panel, the signature
// badge, the in-app panel and docking back. Fixed clock and reduced motion.
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { eventually, expect, test } from './harness.mjs';

const screens = process.env.PELMORA_LETTER_SCREENS ?? tmpdir();

async function openLetter(open, page, id) {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open(`transport=fake&open=${id}`);
  await page.getByTestId('letter-sheet').waitFor();
}

const sheet = (page) => page.getByTestId('letter-sheet');

test('letter: the sheet shows a dangerous attachment behind its risk panel and never opens it', async ({ open, page }) => {
  await openLetter(open, page, 'msg-amenaza');
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: join(screens, 'letter-sheet-threat.png') });
  expect(await sheet(page).getByTestId('letter-subject').innerText()).toBe('Factura vencida 5809: último aviso');
  const card = sheet(page).locator('[data-attachment="att-msg-amenaza-0"]');
  expect(await card.getAttribute('data-openable')).toBe('false');
  const text = await card.innerText();
  expect(text).toContain('PELIGRO .PDF → .EXE');
  expect(text).toContain('El nombre tiene dos extensiones: la última es la que se ejecuta.');
  expect(text).toContain('Un motor lo marcó: Trojan:Win32/Facturador.A.');
  await card.click();
  expect(await page.locator('text=Bajando el adjunto…').count()).toBe(0);
  // Saving what an engine flagged asks once more.
  await card.getByRole('button', { name: 'Guardar en disco' }).click();
  await eventually(async () => (await card.getByRole('button', { name: 'Guardar igual' }).count()) === 1, 'the insisting button');
});

test('letter: the signature badge, the links and Escape back to the desk', async ({ open, page }) => {
  await openLetter(open, page, 'msg-firmado');
  const badge = sheet(page).locator('[data-pgp]');
  expect(await badge.getAttribute('data-pgp')).toBe('valid');
  expect(await badge.innerText()).toContain('Firma válida');
  expect(await badge.getAttribute('title')).toBe('El texto coincide con la firma de esta clave.');
  await page.keyboard.press('Escape');
  await eventually(async () => (await sheet(page).count()) === 0, 'the sheet closed');

  await open('transport=fake&open=msg-invite-planning');
  await page.getByTestId('letter-sheet').waitFor();
  const links = sheet(page).getByTestId('letter-links');
  expect(await links.innerText()).toContain('teams.example');
  expect(await sheet(page).getByTestId('letter-invite').innerText()).toContain('Sala grande');
});

test('letter: an encrypted letter shows no body', async ({ open, page }) => {
  await openLetter(open, page, 'msg-cifrado');
  expect(await sheet(page).getByTestId('letter-encrypted').innerText()).toContain('Este correo está cifrado');
  expect(await sheet(page).getByTestId('letter-text').count()).toBe(0);
});

test('letter: popped out it floats as a panel, and docks back into the sheet', async ({ open, page }) => {
  await openLetter(open, page, 'msg-firmado');
  await sheet(page).getByRole('button', { name: 'Abrir en una ventana' }).click();
  const panel = page.getByTestId('letter-panel');
  await panel.waitFor();
  expect(await sheet(page).count()).toBe(0);
  const box = await panel.boundingBox();
  expect(box.width).toBe(660);
  await page.screenshot({ path: join(screens, 'letter-panel.png') });
  // Dragged by its header, it stays inside the layer.
  const head = panel.locator('header.letter__head');
  const start = await head.boundingBox();
  await page.mouse.move(start.x + 200, start.y + 20);
  await page.mouse.down();
  await page.mouse.move(start.x + 5000, start.y + 20, { steps: 4 });
  await page.mouse.up();
  const moved = await panel.boundingBox();
  const layer = await page.getByTestId('letter-layer').boundingBox();
  expect(Math.round(moved.x + moved.width)).toBe(Math.round(layer.x + layer.width));
  await panel.getByRole('button', { name: 'Traer al escritorio' }).click();
  await page.getByTestId('letter-sheet').waitFor();
  expect(await page.getByTestId('letter-panel').count()).toBe(0);
});

test('letter: the threats page lists the flagged letter and opens it', async ({ open, page }) => {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open('transport=fake');
  await page.getByRole('button', { name: 'Amenazas', exact: true }).click();
  const threats = page.getByTestId('threats-page');
  await threats.waitFor();
  const group = threats.locator('[data-threat-message]');
  expect(await group.count()).toBe(1);
  expect(await group.innerText()).toContain('Trojan:Win32/Facturador.A');
  await group.click();
  await page.getByTestId('letter-sheet').waitFor();
  expect(await sheet(page).getByTestId('letter-subject').innerText()).toBe('Factura vencida 5809: último aviso');
});
