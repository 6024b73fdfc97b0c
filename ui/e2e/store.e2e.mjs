// The store against the demonstration source, in a real browser.
import { readFileSync } from 'node:fs';
import { eventually, expect, test } from './harness.mjs';

const texts = (page, selector) => page.locator(selector).allInnerTexts();

test('the demonstration source shows its badge and three account tabs', async ({ open, page }) => {
  await open('transport=fake');
  await page.getByTestId('origin-badge').waitFor();
  expect(await page.getByTestId('origin-badge').innerText()).toBe('Origen simulado');
  expect(await page.getByTestId('account-tab').count()).toBe(3);
});

test('a delivery from the source arrives in the inbox', async ({ open, page }) => {
  await open('transport=fake');
  await page.getByTestId('message-row').first().waitFor();
  await page.evaluate(() => window.__pelmora.deliver());
  await eventually(async () => (await texts(page, '[data-testid=subject]')).includes('Llegó un correo del origen'), 'the delivered message in the list');
  expect(await page.evaluate(() => window.__pelmora.stats().fetches)).toBeGreaterThan(0);
});

test('a failing push shows the sync error and a retry after the source recovers clears it', async ({ open, page }) => {
  await open('transport=fake&fail=push');
  await page.getByTestId('message-row').first().waitFor();
  await page.getByTestId('message-row').first().click({ button: 'right' });
  await page.locator('[role=menu] [data-menu-id="star"]').click();
  await page.clock.runFor(300);
  await page.getByTestId('sync-error').waitFor();
  expect(await page.getByTestId('sync-error').innerText()).toContain('No se pudo guardar');
  expect(await page.getByTestId('sync-error').getAttribute('title')).toContain('El origen no respondió (push)');
  expect(await page.evaluate(() => window.__pelmora.pending())).toBe(1);
  await page.evaluate(() => window.__pelmora.fail('none'));
  await page.evaluate(() => window.__pelmora.retry());
  await page.getByTestId('sync-error').waitFor({ state: 'detached' });
  expect(await page.evaluate(() => window.__pelmora.pending())).toBe(0);
});

// The dictionaries, read from their sources: every Spanish text that differs from its English one.
function dictionary(language) {
  const source = readFileSync(new URL(`../i18n/${language}.ts`, import.meta.url), 'utf8');
  const body = source.slice(source.indexOf('{', source.indexOf('=')), source.lastIndexOf('}') + 1);
  // An object literal of our own source (Prettier may pick either quote per text).
  return new Function(`return ${body};`)();
}

function spanishPatterns() {
  const es = dictionary('es');
  const en = dictionary('en');
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return Object.keys(es)
    .filter((key) => es[key] !== en[key] && es[key].replace(/\{\w+\}/g, '').trim().length >= 3)
    .map((key) => ({
      key,
      pattern: new RegExp(
        `^${es[key]
          .split(/\{\w+\}/)
          .map(escape)
          .join('.+')}$`,
      ),
    }));
}

// Names of the sample mailbox's own boxes, which stay as the user wrote them (its default
// labels speak the interface language).
const sampleNames = new Set(['Facturas', 'Clientes']);
const spanishHeading = /^(Hoy|Ayer|Lunes|Martes|Miércoles|Jueves|Viernes|Sábado|Domingo)(,? \d+ de .*)?$/;

/**
 * Every text a user meets: the lines on screen and the labels, tooltips and placeholders of
 * what is shown. The lines of the messages themselves (subjects, senders) are the mail's own.
 */
const visibleTexts = (page) =>
  page.evaluate(() => {
    const lines = (text) =>
      text
        .split('\n')
        .map((line) => line.trim())
        .filter(Boolean);
    const mail = new Set([...document.querySelectorAll('[data-testid=message-row]')].flatMap((row) => lines(row.innerText)));
    const out = lines(document.body.innerText).filter((line) => !mail.has(line));
    for (const el of document.querySelectorAll('[aria-label],[title],[placeholder]')) {
      const box = el.getBoundingClientRect();
      if (!box.width || !box.height) continue;
      for (const name of ['aria-label', 'title', 'placeholder']) {
        const value = el.getAttribute(name)?.trim();
        if (value) out.push(value);
      }
    }
    return [...new Set(out)];
  });

function leftInSpanish(texts, patterns) {
  return texts.flatMap((text) => {
    if (sampleNames.has(text)) return [];
    if (spanishHeading.test(text)) return [`${text} (date heading)`];
    const hit = patterns.find(({ pattern }) => pattern.test(text));
    return hit ? [`${text} (${hit.key})`] : [];
  });
}

test('the language switch changes every visible text of the chrome, the lists and the empty states', async ({ open, page }) => {
  const patterns = spanishPatterns();
  await open('transport=fake');
  await page.getByTestId('message-row').first().waitFor();
  const spanish = await visibleTexts(page);
  for (const text of ['Bandeja', 'Origen simulado', 'Nuevo correo', 'Todas', 'Día', 'Semana', 'Mes']) {
    expect(spanish.includes(text)).toBe(true);
  }
  expect(spanish.some((text) => spanishHeading.test(text))).toBe(true);
  // The same search over the Spanish page finds the chrome: the check can see what it looks for.
  expect(leftInSpanish(spanish, patterns).length).toBeGreaterThan(10);

  await page.evaluate(() => window.__pelmora.settings({ language: 'en' }));
  await eventually(async () => (await page.getByTestId('origin-badge').innerText()) === 'Simulated source', 'the English badge');
  const english = await visibleTexts(page);
  for (const text of ['Inbox', 'New message', 'All', 'Day', 'Week', 'Month', 'Search mail, contacts or labels']) {
    expect(english.includes(text)).toBe(true);
  }
  expect(leftInSpanish(english, patterns)).toEqual([]);

  await page.locator('[data-spine="folder-snoozed"]').click();
  await page.locator('.desk__empty').waitFor();
  const empty = await visibleTexts(page);
  expect(empty.includes('Nothing left to read')).toBe(true);
  expect(leftInSpanish(empty, patterns)).toEqual([]);

  await page.evaluate(() => window.__pelmora.settings({ language: 'es' }));
  await eventually(async () => (await visibleTexts(page)).includes('No queda nada por leer'), 'the Spanish empty state again');
});
