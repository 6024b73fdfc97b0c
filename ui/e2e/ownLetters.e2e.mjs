// The user's own letters and stamps on the demonstration mailbox: the outbox names whom the
// letters go to and shows none unread; stamp entries carry names and marks; a stamp made from a
// letter marks the sender's other letters.
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { eventually, expect, test } from './harness.mjs';

const TILE = '[data-desk-grid] [data-message-drag]';
const shots = join(tmpdir(), 'pelmora-own-');

async function openDesk(open, page) {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open('transport=fake');
  await page.locator(TILE).first().waitFor();
}

async function bothThemes(page, name) {
  await page.screenshot({ path: `${shots}${name}-night.png` });
  await page.getByRole('button', { name: 'Tema' }).first().click();
  await eventually(async () => !(await page.evaluate(() => document.documentElement.classList.contains('dark'))), 'light theme');
  await page.screenshot({ path: `${shots}${name}-daylight.png` });
  await page.getByRole('button', { name: 'Tema' }).first().click();
}

test('own letters: the outbox names whom its letters go to and reads as read', async ({ open, page }) => {
  await openDesk(open, page);
  // The sample's scheduled letters wait in the outbox marked unread.
  await page.locator('[data-spine="folder-outbox"]').click();
  await eventually(async () => (await page.locator(`${TILE} .env__sender`).count()) > 0, 'outbox envelopes');
  const senders = await page.locator(`${TILE} .env__sender`).allInnerTexts();
  expect(senders.every((s) => s.startsWith('Para '))).toBe(true);
  expect(await page.locator(`${TILE} .env--unread, ${TILE} .env__seal, ${TILE} .env__dot`).count()).toBe(0);
  expect(await page.locator('.rail__unread').count()).toBe(0);
  await bothThemes(page, 'outbox');
  await page.locator(`${TILE} button.env`).first().click();
  await page.locator('[data-testid="letter-actions"]').waitFor();
  expect(await page.locator('[data-action="unsubscribe"]').count()).toBe(0);
});

test('stamps: named entries with marks, and a stamp rule made from a letter', async ({ open, page }) => {
  await openDesk(open, page);
  // The sender with the most envelopes on the desk.
  const labels = await page.locator(`${TILE} button.env`).evaluateAll((els) => els.map((e) => e.getAttribute('aria-label').split(':')[0]));
  const counts = new Map();
  for (const name of labels) counts.set(name, (counts.get(name) ?? 0) + 1);
  const [sender, many] = [...counts].sort((a, b) => b[1] - a[1])[0];
  expect(many).toBeGreaterThan(1);
  const theirs = page.locator(`${TILE} button.env[aria-label^="${sender}:"]`);

  await theirs.first().click({ button: 'right' });
  await page.locator('[role=menu] [data-menu-id="stamp"]').hover();
  await page.locator('[role=menu] [data-menu-id^="stamp-"]').first().waitFor();
  const entries = await page
    .locator('[role=menu] [data-menu-id^="stamp-"]')
    .evaluateAll((els) => els.map((e) => ({ text: e.innerText.trim(), mark: !!e.querySelector('.menu__mark[data-stamp-icon]') })));
  expect(entries.length).toBeGreaterThan(0);
  expect(entries.every((e) => e.text !== '' && e.mark)).toBe(true);
  await page.screenshot({ path: `${shots}stamp-menu-night.png` });
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  await theirs.first().click();
  await page.locator('[data-action="stamps"]').click();
  expect(await page.locator('[data-stamp-choice] .stamp').count()).toBeGreaterThan(0);
  await page.screenshot({ path: `${shots}letter-stamps-night.png` });
  await page.locator('[data-action="stamp-rule"]').click();
  const editor = page.locator('[data-stamp-editor]');
  await editor.getByRole('button', { name: 'Por correo' }).click();
  await editor.getByLabel('Nombre').fill('Del remitente');
  await page.screenshot({ path: `${shots}stamp-rule-night.png` });
  await editor.getByRole('button', { name: 'Guardar' }).click();
  await page.getByText('Estampilla pegada').first().waitFor();
  await page.keyboard.press('Escape');
  await eventually(async () => (await page.locator('[data-testid="letter-actions"]').count()) === 0, 'the letter closed');
  // The built-in stamps use other motifs: an "oficial" mark is the new stamp's.
  const marked = page.locator(`${TILE}:has(button.env[aria-label^="${sender}:"]) .env__stamps .stamp[data-stamp-motif="oficial"]`);
  await eventually(async () => (await marked.count()) > 1, 'the sender’s other letters wear the stamp');
  await bothThemes(page, 'stamped-desk');
});
