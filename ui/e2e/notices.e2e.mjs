// The notice windows' pages in Chromium, fed by a stand-in for the shell that answers the
// pending card: each of the seven looks in light and dark, pictured into docs/notices.
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { eventually, expect, test } from './harness.mjs';

const docs = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'docs', 'notices');
const looks = ['envelope', 'mailbox', 'ball', 'folded', 'stamp', 'minimal', 'system'];

function letter(style) {
  return {
    id: 'm-1',
    key: `msg-${style}`,
    sender: 'Lucía Ferrer',
    subject: 'Revisión del sprint <b>martes</b>',
    preview: 'Cerré los pendientes.\nQuedan tres puntos para el jueves.',
    hue: 210,
    kind: 'message',
    style,
    placement: 'bottom-right',
    paper: style === 'envelope' ? 'aviador' : 'crema',
    wax: style === 'stamp' ? 'var(--airmail)' : '#c7362f',
    mailbox: 'brass',
    width: 400,
    previewBody: true,
    duration: 0,
    stack: 3,
    sound: 'off',
    volume: 0.6,
    language: 'es',
  };
}

/** Pretends to be the desktop shell: the pending card is the one given, every other call succeeds. */
function shellAnswering() {
  return ({ command, payload, theme }) => {
    localStorage.setItem('pelmora.theme', theme);
    window.__PELMORA__ = { key: 'k'.repeat(20), label: 'notify' };
    window.__calls = [];
    window.webkit = {
      messageHandlers: {
        pelmora: {
          postMessage: async (message) => {
            window.__calls.push(message);
            return JSON.stringify({ ok: true, value: message.cmd === command ? payload : null });
          },
        },
      },
    };
  };
}

for (const theme of ['light', 'dark']) {
  test(`notice window draws the seven looks (${theme})`, async ({ page, open }) => {
    mkdirSync(docs, { recursive: true });
    for (const style of looks) {
      await page.addInitScript(shellAnswering(), { command: 'notify_pending', payload: letter(style), theme });
      await open('surface=notify');
      const card = page.locator(`.notice-card[data-notice-style="${style}"]`);
      await eventually(async () => (await card.count()) === 1, `the ${style} card`);
      // Mail text stays text: the subject's tag is shown, never made.
      expect(await page.locator('.notice-card b').count()).toBe(0);
      expect(await card.locator('.notice-card__subject').innerText()).toBe('Revisión del sprint <b>martes</b>');
      await page.clock.runFor(2_500);
      await eventually(async () => (await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'notify_fit').length)) > 0, 'the surface fitted');
      await page.locator('[data-notify-surface]').screenshot({ path: join(docs, `${style}-${theme}.png`), omitBackground: true });
    }
  });
}

test('event-notice window draws the invitation card and sends dismiss when it runs out', async ({ page, open }) => {
  const invitation = {
    key: 'event-ev-1@2026-03-18T14:00:00.000Z:10',
    reminderKey: 'ev-1@2026-03-18T14:00:00.000Z:10',
    title: 'Revisión del sprint',
    start: '2026-03-18T11:00:00',
    end: '2026-03-18T11:30:00',
    allDay: false,
    place: 'Sala grande',
    detail: 'Traer las notas del martes.\nhttps://meet.google.com/abc-defg-hij',
    art: 'call',
    whenText: 'en 10 minutos',
    weekStart: 1,
    language: 'es',
    duration: 5000,
    sound: 'off',
    volume: 0.6,
    width: 560,
  };
  await page.addInitScript(shellAnswering(), { command: 'event_notify_pending', payload: invitation, theme: 'light' });
  await open('surface=event-notice');
  await eventually(async () => (await page.locator('.invitation').count()) === 1, 'the invitation card');
  mkdirSync(docs, { recursive: true });
  await page.locator('[data-event-notice-surface]').screenshot({ path: join(docs, 'invitation-light.png'), omitBackground: true });
  await page.clock.runFor(5_200);
  await eventually(
    async () =>
      await page.evaluate(() =>
        window.__calls.some((c) => c.cmd === 'event_notify_action' && c.args.action === 'dismiss' && c.args.id === 'ev-1@2026-03-18T14:00:00.000Z:10'),
      ),
    'dismiss sent',
  );
});
