// The account screens on the page: first start without accounts, the add wizard, the edit
// form and removal, over the demonstration source with a fixed clock.
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { eventually, expect, test } from './harness.mjs';

const docs = process.env.PELMORA_UPDATE_DOCS ? fileURLToPath(new URL('../../docs/', import.meta.url)) : join(tmpdir(), 'pelmora-');

async function openSettings(open, page, query = 'transport=fake') {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open(query);
  await page.locator('[data-app-spine]').getByRole('button', { name: 'Ajustes' }).click();
  await page.locator('section[data-settings-section="accounts"]').waitFor();
}

async function openWizard(open, page) {
  await openSettings(open, page);
  await page.locator('[data-account-add]').click();
  const wizard = page.locator('[data-add-account-wizard]');
  await wizard.waitFor();
  return wizard;
}

const pressedPreset = (wizard) => wizard.locator('[data-preset][aria-pressed="true"]').getAttribute('data-preset');

test('accounts: a first start without accounts leads from the empty desk to the wizard', async ({ open, page }) => {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open();
  const start = page.locator('[data-getting-started]');
  await start.waitFor();
  expect(await start.innerText()).toContain('Cómo conectar una cuenta');
  await start.getByRole('button', { name: 'Conectar una cuenta' }).click();
  const dialog = page.getByRole('dialog', { name: 'Agregar un buzón' });
  await dialog.waitFor();
  expect(await dialog.locator('[data-wizard-step="1"]').count()).toBe(1);
  await page.evaluate(() => document.fonts.ready);
  await dialog.getByLabel('Correo').fill('ana@gmail.com');
  await dialog.getByLabel('Nombre del buzón').fill('Personal');
  await dialog.getByRole('tab', { name: 'Con clave' }).click();
  await page.screenshot({ path: `${docs}account-wizard-es.png` });
  // the settings page behind the dialog holds the accounts section
  await dialog.getByRole('button', { name: 'Cancelar' }).click();
  await page.locator('[data-accounts-none]').waitFor();
  expect(await page.locator('[data-settings-page] h1').innerText()).toBe('Ajustes');
});

test('accounts: the wizard in English', async ({ open, page }) => {
  const wizard = await openWizard(open, page);
  await page.evaluate(() => window.__pelmora.settings({ language: 'en' }));
  await eventually(async () => (await wizard.innerText()).toLowerCase().includes('step 1 of 3'), 'the English wizard');
  await wizard.getByLabel('E-mail').fill('ana@gmail.com');
  await wizard.getByRole('tab', { name: 'With a password' }).click();
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: `${docs}account-wizard-en.png` });
  expect(await pressedPreset(wizard)).toBe('gmail');
});

test('accounts: the wizard takes the preset from the address until one is chosen by hand', async ({ open, page }) => {
  const wizard = await openWizard(open, page);
  const email = wizard.getByLabel('Correo');
  for (const [address, preset] of [
    ['ana@gmail.com', 'gmail'],
    ['ana@hotmail.com', 'outlook'],
    ['ana@icloud.com', 'icloud'],
    ['ana@estudio.example', 'custom'],
  ]) {
    await email.fill(address);
    await eventually(async () => (await pressedPreset(wizard)) === preset, `the ${preset} chip for ${address}`);
  }
  await wizard.getByLabel('Nombre del buzón').fill('Estudio');
  await wizard.getByLabel('Nombre del remitente').fill('Ana Estudio');
  await wizard.getByLabel('Clave').fill('secreta');
  await wizard.getByRole('button', { name: 'Detectar el proveedor' }).click();
  await wizard.locator('[data-detected]').waitFor();
  expect(await wizard.locator('[data-detected]').innerText()).toBe('Es de Personalizado');
  expect(await wizard.locator('[data-field="imap.host"] input').inputValue()).toBe('imap.estudio.example');
  // the demonstration server answered both tests during detection
  expect((await wizard.locator('[data-outcome]').allInnerTexts()).length).toBe(2);
  await wizard.getByRole('button', { name: 'Atrás' }).click();
  await wizard.locator('[data-preset="fastmail"]').click();
  await email.fill('otra@gmail.com');
  expect(await pressedPreset(wizard)).toBe('fastmail');
});

test('accounts: the port field keeps the digits only and an empty port is refused', async ({ open, page }) => {
  const wizard = await openWizard(open, page);
  await wizard.getByLabel('Correo').fill('ana@estudio.example');
  await wizard.getByLabel('Nombre del buzón').fill('Estudio');
  await wizard.getByLabel('Nombre del remitente').fill('Ana Estudio');
  await wizard.getByLabel('Clave').fill('secreta');
  await wizard.getByRole('button', { name: 'Detectar el proveedor' }).click();
  const port = wizard.locator('[data-field="smtp.port"] input');
  await port.waitFor();
  await port.fill('');
  await port.pressSequentially('5a8-7 ');
  expect(await port.inputValue()).toBe('587');
  await wizard.locator('[data-server="smtp"]').getByRole('tab', { name: 'Sin cifrar' }).click();
  expect(await port.inputValue()).toBe('25');
  await port.fill('x');
  expect(await port.inputValue()).toBe('');
  await wizard.getByRole('button', { name: 'Probar salida' }).click();
  await wizard.getByText('El puerto tiene que ser un número entre 1 y 65535').waitFor();
});

test('accounts: a finished wizard adds the account to the list', async ({ open, page }) => {
  const wizard = await openWizard(open, page);
  await wizard.getByLabel('Correo').fill('ana@estudio.example');
  await wizard.getByLabel('Nombre del buzón').fill('Estudio nuevo');
  await wizard.getByLabel('Nombre del remitente').fill('Ana Estudio');
  await wizard.getByLabel('Clave').fill('secreta');
  await wizard.getByRole('button', { name: 'Detectar el proveedor' }).click();
  await wizard.getByRole('button', { name: 'Seguir' }).click();
  await wizard.getByRole('button', { name: 'Terminar' }).click();
  const row = page.locator('[data-account-row="acc-4"]');
  await row.waitFor();
  expect(await row.innerText()).toContain('ana@estudio.example');
  expect(await row.innerText()).toContain('Entrada probada');
});

test('accounts: a changed address without a new password is refused', async ({ open, page }) => {
  await openSettings(open, page);
  await page.locator('[data-account-row="acc-work"] [data-account-edit]').click();
  const form = page.locator('[data-account-edit-form]');
  await form.waitFor();
  const email = form.getByRole('textbox', { name: 'Correo' });
  const before = await email.inputValue();
  await email.fill('otra@estudiosur.example');
  await form.getByRole('button', { name: 'Guardar' }).click();
  await form.getByText('Escribí el correo y la clave').waitFor();
  await page.keyboard.press('Escape');
  expect(await page.locator('[data-account-row="acc-work"]').innerText()).toContain(before);
});

test('accounts: an export cancelled at the folder question keeps the account', async ({ open, page }) => {
  // A scripted shell stands in for the desktop one: the folder question is cancelled.
  await page.addInitScript(() => {
    window.__exportCalls = [];
    window.__PELMORA__ = { key: 'k', label: 'main' };
    window.webkit = {
      messageHandlers: {
        pelmora: {
          postMessage: async ({ cmd, args }) => {
            if (cmd === 'mail_export_write_to') {
              window.__exportCalls.push(args);
              return JSON.stringify({ ok: true, value: null });
            }
            if (cmd === 'mail_export_dir_path') return JSON.stringify({ ok: true, value: '/home/ana/Pelmora/exports' });
            return JSON.stringify({ ok: false, error: `Command ${cmd} not found` });
          },
        },
      },
    };
  });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open('transport=fake');
  // A desktop shell greets a first start: the welcome is put away before the settings.
  await page.locator('[data-first-run]').waitFor();
  await page.keyboard.press('Escape');
  await page.locator('[data-first-run]').waitFor({ state: 'detached' });
  await page.locator('[data-app-spine]').getByRole('button', { name: 'Ajustes' }).click();
  await page.locator('section[data-settings-section="accounts"]').waitFor();
  await page.locator('[data-account-row="acc-projects"] [data-account-remove-open]').click();
  const dialog = page.locator('[data-account-remove]');
  await dialog.waitFor();
  await eventually(
    async () => (await dialog.locator('[data-export-name]').innerText()).startsWith('/home/ana/Pelmora/exports/pelmora-2026-03-18-'),
    'the export path',
  );
  expect(await dialog.locator('[data-export-name]').innerText()).toContain('-proyectos.mbox');
  await dialog.getByRole('tab', { name: 'Elegir otra carpeta' }).click();
  await dialog.getByRole('button', { name: 'Exportar y quitar' }).click();
  await eventually(() => page.evaluate(() => window.__exportCalls.length === 1), 'the export asked');
  const asked = await page.evaluate(() => window.__exportCalls[0]);
  expect(asked.format).toBe('mbox');
  expect(asked.messages.length).toBeGreaterThan(0);
  await eventually(async () => !(await dialog.getByRole('button', { name: 'Exportar y quitar' }).isDisabled()), 'the buttons back');
  await page.keyboard.press('Escape');
  expect(await page.locator('[data-account-row="acc-projects"]').count()).toBe(1);
});

test('accounts: an Outlook address goes the OAuth way and cannot finish without the grant', async ({ open, page }) => {
  const wizard = await openWizard(open, page);
  await wizard.getByLabel('Correo').fill('ana@outlook.com');
  await wizard.getByLabel('Nombre del buzón').fill('Outlook');
  await wizard.getByLabel('Nombre del remitente').fill('Ana Estudio');
  expect(await wizard.getByRole('tab', { name: 'Con permiso del proveedor' }).getAttribute('aria-selected')).toBe('true');
  expect(await wizard.getByText('Microsoft también acepta una contraseña de aplicación').count()).toBe(1);
  await wizard.getByRole('button', { name: 'Detectar el proveedor' }).click();
  await wizard.locator('[data-detected]').waitFor();
  expect(await wizard.locator('[data-test-protocol]').count()).toBe(0);
  expect(await wizard.locator('[data-field="smtp.port"] input').inputValue()).toBe('587');
  await wizard.getByRole('button', { name: 'Seguir' }).click();
  const panel = wizard.locator('[data-oauth-panel="microsoft"]');
  await panel.waitFor();
  expect(await panel.locator('[data-oauth-connect]').isDisabled()).toBe(true);
  await panel.getByLabel('Identificador de la aplicación').fill('mi-cliente');
  expect(await panel.getByLabel('Inquilino').inputValue()).toBe('common');
  await panel.locator('[data-oauth-connect]').click();
  await panel.getByText('El permiso necesita la aplicación de escritorio').waitFor();
  await wizard.getByRole('button', { name: 'Terminar' }).click();
  await panel.getByText('No se pudo conseguir el permiso').waitFor();
  await page.keyboard.press('Escape');
  expect(await page.locator('[data-account-row]').count()).toBe(3);
});
