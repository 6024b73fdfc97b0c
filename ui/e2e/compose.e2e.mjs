// Writing letters in the page: the compose panel against the demonstration source.
import { mkdirSync } from 'node:fs';
import { crc32, deflateSync } from 'node:zlib';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { eventually, expect, test } from './harness.mjs';

const shots = resolve(dirname(fileURLToPath(import.meta.url)), '.screens');
// A small wax-red gradient picture (240 x 80), written as a PNG here.
function gradientPng(w = 240, h = 80) {
  const rows = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) rows.set([168 + Math.round((x / w) * 60), 58 + Math.round((y / h) * 80), 44], y * (w * 3 + 1) + 1 + x * 3);
  }
  const chunk = (type, data) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}
const png = gradientPng();
const toastTitles = (page) => page.locator('[data-sonner-toast] [data-title]').allInnerTexts();

async function openCompose(page) {
  await page.getByTestId('message-row').first().waitFor();
  await page.locator('[data-new-mail]').click();
  await page.getByTestId('compose-panel').waitFor();
}

test('compose sends a letter with a picture and a file to two people and a Bcc', async ({ open, page }) => {
  await open('transport=fake');
  await openCompose(page);
  await page.getByTestId('compose-to').fill('ana@ejemplo.test, "Beto" <beto@ejemplo.test>');
  // Beto is no contact yet: the field offers to save him until Escape puts the list away.
  await page.getByText('Guardar en contactos').waitFor();
  await page.getByTestId('compose-to').press('Escape');
  await page.getByText('CC y CCO').click();
  await page.getByTestId('compose-bcc').fill('oculto@ejemplo.test');
  await page.getByTestId('compose-subject').fill('Presupuesto de marzo');
  await page.locator('.compose-paragraph').first().fill('Hola, va el presupuesto.');
  await page
    .locator('.compose-foot input[type=file]')
    .nth(0)
    .setInputFiles({ name: 'presupuesto.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4 x') });
  await page.locator('.compose-foot input[type=file]').nth(1).setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: png });
  await page.locator('.compose-figure img').waitFor();
  expect(await page.getByTestId('compose-attachments').innerText()).toContain('presupuesto.pdf');
  expect(await page.getByTestId('compose-status').innerText()).toBe('Sin guardar');
  mkdirSync(shots, { recursive: true });
  await page.getByTestId('compose-to').click();
  await page.getByTestId('compose-to').press('Escape');
  await page.clock.runFor(5000);
  await page
    .locator('[data-sonner-toast]')
    .first()
    .waitFor({ state: 'detached' })
    .catch(() => undefined);
  await page.getByTestId('compose-panel').screenshot({ path: `${shots}/compose-panel.png` });
  await page.getByTestId('compose-send').click();
  expect(await page.getByTestId('compose-send').innerText()).toContain('Sellando el sobre…');
  await page.clock.runFor(1600);
  await eventually(async () => (await toastTitles(page)).includes('Correo enviado'), 'the sent toast');
  await page.getByTestId('compose-panel').waitFor({ state: 'detached' });
});

test('compose refuses a send without a valid recipient and keeps the letter open', async ({ open, page }) => {
  await open('transport=fake');
  await openCompose(page);
  await page.getByTestId('compose-to').fill('sin arroba');
  await page.getByTestId('compose-subject').fill('Hola');
  await page.keyboard.press('Control+Enter');
  await eventually(async () => (await toastTitles(page)).includes('Falta el destinatario'), 'the missing recipient toast');
  expect(await page.getByTestId('compose-panel').count()).toBe(1);
});

test('compose closes a fresh letter silently and asks before closing one with text', async ({ open, page }) => {
  await open('transport=fake');
  await openCompose(page);
  await page.getByTestId('compose-close').click();
  await page.getByTestId('compose-panel').waitFor({ state: 'detached' });
  await openCompose(page);
  await page.getByTestId('compose-subject').fill('Borrador de prueba');
  await page.getByTestId('compose-close').click();
  await page.getByTestId('compose-close-dialog').waitFor();
  expect(await page.getByTestId('compose-close-dialog').innerText()).toContain('¿Guardar en borradores?');
  await page.getByText('Guardar borrador').click();
  await eventually(async () => (await toastTitles(page)).includes('Borrador guardado'), 'the saved toast');
  await page.getByTestId('compose-panel').waitFor({ state: 'detached' });
});

test('compose saves the letter as a template and fills it back in', async ({ open, page }) => {
  await open('transport=fake');
  await openCompose(page);
  await page.getByTestId('compose-subject').fill('Pedido {{numero}}');
  await page.locator('.compose-paragraph').first().fill('Va el {{ Numero }}.');
  const panel = page.getByTestId('compose-templates');
  await page.getByTestId('compose-template-button').click();
  expect(await panel.innerText()).toContain('No hay plantillas todavía.');
  await panel.locator('.compose-menu > button', { hasText: 'Guardar como plantilla' }).click();
  expect(await panel.locator('input').inputValue()).toBe('Pedido');
  await panel.locator('.compose-menu-form > button').click();
  await eventually(async () => (await toastTitles(page)).includes('Plantilla guardada'), 'the template saved toast');
  await page.getByTestId('compose-subject').fill('');
  await page.getByTestId('compose-template-button').click();
  await panel.locator('.compose-menu > button', { hasText: 'Pedido' }).click();
  const insert = panel.locator('.compose-menu-form > button');
  expect(await insert.isDisabled()).toBe(true);
  await panel.locator('label input').first().fill('42');
  await insert.click();
  await eventually(async () => (await toastTitles(page)).includes('Plantilla insertada'), 'the template inserted toast');
  expect(await page.getByTestId('compose-subject').inputValue()).toBe('Pedido 42');
  expect(await page.locator('.compose-paragraph').first().inputValue()).toBe('Va el 42.');
});
