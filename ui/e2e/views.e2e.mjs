// The mail views on the demonstration mailbox, fixed clock and reduced motion.
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { eventually, expect, test } from './harness.mjs';

// The committed screenshots are refreshed only on request (PELMORA_UPDATE_DOCS=1).
const docs = process.env.PELMORA_UPDATE_DOCS ? fileURLToPath(new URL('../../docs/', import.meta.url)) : join(tmpdir(), 'pelmora-');
const TILE = '[data-desk-grid] [data-message-drag]';

async function openDesk(open, page, query = 'transport=fake', options) {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open(query, options);
  await page.locator(TILE).first().waitFor();
}

const tileIds = (page) => page.locator(TILE).evaluateAll((els) => els.map((e) => e.dataset.messageDrag));
// The desk widens its drawn margin in an idle moment after the first draw: the tiles are read
// once an idle moment and two frames go by without changing them.
async function settledTileIds(page) {
  let ids = await tileIds(page);
  await eventually(async () => {
    await page.evaluate(() => new Promise((done) => requestIdleCallback(() => requestAnimationFrame(() => requestAnimationFrame(() => done())))));
    const now = await tileIds(page);
    const same = now.length === ids.length && now.every((id, i) => id === ids[i]);
    ids = now;
    return same;
  }, 'the desk settled');
  return ids;
}
const selectionCount = async (page) => {
  const bar = page.locator('[data-selection-bar]');
  if (!(await bar.count())) return 0;
  return Number(await bar.locator('strong').innerText());
};
const menuIds = (page) => page.locator('[role=menu] [data-menu-id]').evaluateAll((els) => els.map((e) => e.dataset.menuId));
const folder = (page, id) => page.locator(`[data-spine="folder-${id}"]`).click();

test('views: the desk in both themes', async ({ open, page }) => {
  await openDesk(open, page);
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: `${docs}desk-dark.png` });
  await page.getByRole('button', { name: 'Tema' }).first().click();
  await eventually(async () => !(await page.evaluate(() => document.documentElement.classList.contains('dark'))), 'light theme');
  await page.screenshot({ path: `${docs}desk-light.png` });
});

// Pixels of two screenshots that differ by more than a few levels in a channel, counted in the page.
async function differingPixels(page, before, after) {
  return page.evaluate(
    async ([a, b]) => {
      const read = async (data) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const g = canvas.getContext('2d');
        g.drawImage(image, 0, 0);
        return g.getImageData(0, 0, image.width, image.height).data;
      };
      const [x, y] = [await read(a), await read(b)];
      let count = 0;
      for (let i = 0; i < x.length; i += 4) {
        if (Math.abs(x[i] - y[i]) > 6 || Math.abs(x[i + 1] - y[i + 1]) > 6 || Math.abs(x[i + 2] - y[i + 2]) > 6) count++;
      }
      return { count, of: x.length / 4 };
    },
    [before.toString('base64'), after.toString('base64')],
  );
}

const spriteKinds = async (page) => ((await page.evaluate(() => document.documentElement.getAttribute('data-shadow-sprites'))) ?? '').split(' ');
const spriteDrawn = (page, kind, what) => eventually(async () => (await spriteKinds(page)).includes(kind), what);
const toLightTheme = async (page) => {
  await page.getByRole('button', { name: 'Tema' }).first().click();
  await eventually(async () => !(await page.evaluate(() => document.documentElement.classList.contains('dark'))), 'light theme');
};
// The element's own box-shadow and its pseudo-element's picture, as the page computes them.
const shadowAndPicture = (locator, shadowed) =>
  locator.evaluate(
    (e, selector) => [getComputedStyle(selector ? e.querySelector(selector) : e).boxShadow, getComputedStyle(e, '::before').borderImageSource.slice(0, 14)],
    shadowed,
  );

/** The share of pixels that differ between the screen with the shadow pictures and with the elements' own box-shadows. */
async function pictureAgainstBoxShadows(page, clip) {
  const drawn = await page.screenshot({ clip });
  const kinds = await page.evaluate(() => {
    const named = document.documentElement.getAttribute('data-shadow-sprites');
    document.documentElement.removeAttribute('data-shadow-sprites');
    return named;
  });
  const shadowed = await page.screenshot({ clip });
  await page.evaluate((named) => document.documentElement.setAttribute('data-shadow-sprites', named), kinds);
  const difference = await differingPixels(page, drawn, shadowed);
  return difference.count / difference.of;
}

test("views: the envelopes' shadows drawn as pictures look as their box-shadows, at rest and lifted, in both themes", async ({ open, page }) => {
  await openDesk(open, page);
  await page.evaluate(() => document.fonts.ready);
  const tile = page.locator('[data-desk-grid] .tile__env').first();
  const region = async () => {
    const box = await page.locator('[data-desk-grid]').boundingBox();
    return { x: box.x, y: box.y, width: Math.min(box.width, 900), height: 420 };
  };
  await spriteDrawn(page, 'rest', 'the shadows drawn as pictures');
  for (const theme of ['dark', 'light']) {
    if (theme === 'light') await toLightTheme(page);
    expect(await shadowAndPicture(tile, '.env')).toEqual(['none', 'url("data:imag']);
    // a shadow that were missing or out of place would differ over thousands of pixels
    expect((await pictureAgainstBoxShadows(page, await region())) < 0.002).toBe(true);
    // lifted under the pointer (transitions are off: reduced motion), drawn at its first move
    await tile.hover();
    await spriteDrawn(page, 'lift', 'the lifted shadow drawn');
    expect((await pictureAgainstBoxShadows(page, await region())) < 0.002).toBe(true);
    await page.mouse.move(0, 0);
  }
});

/**
 * Shows an element whose shadow is drawn as a picture in a quiet moment after its first showing, and
 * checks it in Night; then closes it, turns to Daylight, waits for the picture drawn again, shows it
 * again and checks it there.
 */
async function inBothThemes(page, kind, show, check) {
  await show();
  await spriteDrawn(page, kind, `the ${kind} shadow drawn`);
  await check('dark');
  await page.keyboard.press('Escape');
  await toLightTheme(page);
  await spriteDrawn(page, kind, `the ${kind} shadow drawn again`);
  await show();
  await check('light');
}

test("views: the letter sheet's shadow drawn as a picture looks as its box-shadow", async ({ open, page }) => {
  await openDesk(open, page);
  await page.evaluate(() => document.fonts.ready);
  const envelope = page.locator('[data-desk-grid] .tile__env > .env').first();
  const sheet = page.locator('[data-testid="letter-sheet"]');
  // the first letter opened brings the letter's stylesheet
  const show = async () => {
    await envelope.click();
    await sheet.waitFor();
  };
  await inBothThemes(page, 'sheet', show, async () => {
    // the letter's view comes a moment after the sheet
    await sheet.locator('.letter').waitFor();
    await page.mouse.move(0, 0);
    expect(await shadowAndPicture(sheet, '.letter')).toEqual(['none', 'url("data:imag']);
    expect((await pictureAgainstBoxShadows(page)) < 0.002).toBe(true);
  });
});

test("views: the command palette's shadow drawn as a picture looks as its box-shadow", async ({ open, page }) => {
  await openDesk(open, page);
  await page.evaluate(() => document.fonts.ready);
  const palette = page.locator('.pal');
  const show = async () => {
    await page.locator('.topsearch__open').click();
    await palette.waitFor();
  };
  await inBothThemes(page, 'palette', show, async (theme) => {
    // a list of matches in one theme, and the palette at its shortest, with none, in the other
    await page.keyboard.press('Control+A');
    await page.keyboard.type(theme === 'dark' ? 'a' : 'qqqqzz');
    await page.mouse.move(0, 0);
    expect(await shadowAndPicture(palette)).toEqual(['none', 'url("data:imag']);
    // its rounded corners hold its rows as they did when it clipped them; the quick local matches
    // come first and the database's answer in their place, so a pair of screens taken across that
    // change is taken again (a wrong shadow differs in every pair)
    await eventually(async () => (await pictureAgainstBoxShadows(page)) < 0.002, 'the palette as with its box-shadow');
  });
});

test('views: periods by day, week and month, and "y más" shows the rest', async ({ open, page }) => {
  await openDesk(open, page);
  const titles = () => page.locator('.period__title').allInnerTexts();
  expect((await titles())[0]).toBe('Hoy');
  await page.getByRole('tab', { name: 'Semana' }).click();
  await eventually(async () => (await titles())[0]?.includes('16 mar'), 'week titles');
  const more = page.locator('.period__more').first();
  const text = await more.innerText();
  expect(text.startsWith('y más ')).toBe(true);
  const hidden = Number(text.slice('y más '.length));
  const firstPeriod = page.locator('.period').first();
  const before = await firstPeriod.locator('.tile').count();
  await more.click();
  await eventually(async () => (await firstPeriod.locator('.period__more').count()) === 0, 'the more button gone');
  expect((await firstPeriod.locator('[data-message-drag]').count()) + 0).toBeGreaterThan(before - 1);
  expect(hidden).toBeGreaterThan(0);
  await page.getByRole('tab', { name: 'Mes' }).click();
  await eventually(async () => (await titles())[0] === 'Marzo 2026', 'month title');
});

test('views: untying a pile gives way to its envelopes', async ({ open, page }) => {
  await openDesk(open, page);
  const pile = page.locator('[data-pile="thread"]').first();
  const label = await pile.getAttribute('aria-label');
  expect(label).toContain('en la conversación');
  const before = (await tileIds(page)).length;
  await pile.click();
  await eventually(async () => (await tileIds(page)).length >= before + 2, 'the thread as envelopes');
});

test('views: Ctrl-click and the band select, Delete trashes with undo', async ({ open, page }) => {
  await openDesk(open, page);
  const tiles = page.locator(TILE);
  await tiles.nth(0).click({ modifiers: ['Control'] });
  await tiles.nth(1).click({ modifiers: ['Control'] });
  await eventually(async () => (await selectionCount(page)) === 2, 'two selected');
  expect(await page.locator('[data-selection-bar]').innerText()).toContain('2 seleccionados');
  // a plain click on the empty table clears, a band from there selects what it crosses
  const grid = await page.locator('[data-desk-grid]').boundingBox();
  const first = await tiles.nth(0).boundingBox();
  const x0 = grid.x - 20;
  const y0 = first.y + first.height + 200;
  await page.mouse.click(x0, y0);
  await eventually(async () => (await selectionCount(page)) === 0, 'cleared by a click');
  await page.mouse.move(x0, first.y - 30);
  await page.mouse.down();
  await page.mouse.move(first.x + 40, first.y + 20, { steps: 4 });
  await page.mouse.move(first.x + first.width + 30, first.y + first.height - 10, { steps: 4 });
  await page.mouse.up();
  await eventually(async () => (await selectionCount(page)) >= 1, 'a band selection');
  const count = await selectionCount(page);
  const before = (await tileIds(page)).length;
  await page.keyboard.press('Delete');
  await eventually(async () => (await tileIds(page)).length === before - count, 'moved to the trash');
  await page.getByRole('button', { name: 'Deshacer' }).click();
  await eventually(async () => (await tileIds(page)).length === before, 'back after undo');
});

test('views: dropping on a box files the envelope and says so', async ({ open, page }) => {
  await openDesk(open, page);
  const tile = page.locator(TILE).first();
  const id = await tile.getAttribute('data-message-drag');
  const box = page.locator('[data-box]').first();
  const name = await box.locator('.box__name').innerText();
  await tile.dragTo(box);
  await page.getByText('Guardado en la caja').waitFor();
  await eventually(async () => !(await tileIds(page)).includes(id), 'the envelope left the inbox');
  expect(await page.locator('[data-sonner-toast]').first().innerText()).toContain(name);
});

test('views: a 5 px box drag opens it, a 6 px drag moves it for good', async ({ open, page }) => {
  await openDesk(open, page);
  const box = page.locator('[data-box]').nth(1);
  const boxId = await box.getAttribute('data-box');
  const at = await box.boundingBox();
  const cx = at.x + at.width / 2;
  const cy = at.y + at.height - 12;
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  await page.mouse.move(cx + 3, cy + 4);
  await page.mouse.up();
  await eventually(async () => (await page.locator('[data-desk]').getAttribute('inert')) !== null, 'the box opened');
  await page.reload();
  await page.locator(TILE).first().waitFor();
  const start = await page.locator(`[data-box="${boxId}"]`).boundingBox();
  const sx = start.x + start.width / 2;
  const sy = start.y + start.height - 12;
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  await page.mouse.move(sx + 6, sy, { steps: 2 });
  await page.mouse.move(sx + 6, sy + 140, { steps: 4 });
  await page.mouse.up();
  expect(await page.locator('[data-desk]').getAttribute('inert')).toBe(null);
  const moved = await page.locator(`[data-box="${boxId}"]`).boundingBox();
  expect(Math.round(moved.y - start.y)).toBe(140);
  await page.clock.runFor(500);
  await page.reload();
  await page.locator(TILE).first().waitFor();
  const after = await page.locator(`[data-box="${boxId}"]`).boundingBox();
  expect(Math.round(after.y - start.y)).toBe(140);
});

test('views: timeline headings and folds', async ({ open, page }) => {
  await openDesk(open, page);
  await page.locator('[data-spine="view-timeline"]').click();
  await page.locator('.timeline__heading').first().waitFor();
  const headings = await page.locator('.timeline__heading').allInnerTexts();
  expect(headings[0]).toContain('Hoy');
  expect(headings[1]).toContain('Ayer');
  const fold = page.locator('.tcard__fold').first();
  // The count with its word: "1 anterior", "2 anteriores".
  const [count, word] = (await fold.innerText()).trim().split(/\s+/);
  expect(word).toBe(Number(count) === 1 ? 'anterior' : 'anteriores');
  const folded = await fold.getAttribute('aria-label');
  expect(folded).toBe('Ver la conversación');
  await fold.click();
  await page.locator('.tcard__earlier').first().waitFor();
  expect(await fold.getAttribute('aria-expanded')).toBe('true');
  expect(await fold.getAttribute('aria-label')).toBe('Plegar la conversación');
  await fold.click();
  await page.locator('.tcard__earlier').waitFor({ state: 'detached' });
});

test('views: board drags move cards between lanes', async ({ open, page }) => {
  await openDesk(open, page);
  await page.locator('[data-spine="view-board"]').click();
  const card = page.locator('[data-lane="pending"] [data-card]').first();
  await card.waitFor();
  const id = await card.getAttribute('data-card');
  const from = await card.boundingBox();
  const lane = await page.locator('[data-lane="to-reply"]').boundingBox();
  await page.mouse.move(from.x + 20, from.y + 20);
  await page.mouse.down();
  await page.mouse.move(from.x + 30, from.y + 30, { steps: 3 });
  await page.mouse.move(lane.x + lane.width / 2, lane.y + 80, { steps: 8 });
  await page.mouse.up();
  await page.locator(`[data-lane="to-reply"] [data-card="${id}"]`).waitFor();
  expect(await page.locator(`[data-lane="pending"] [data-card="${id}"]`).count()).toBe(0);
});

test('views: message, selection and trash menus', async ({ open, page }) => {
  await openDesk(open, page);
  const tiles = page.locator(TILE);
  await tiles.nth(0).click({ button: 'right' });
  await page.locator('[role=menu]').waitFor();
  const single = await menuIds(page);
  expect(single[0]).toBe('open');
  expect(single.at(-1)).toBe('delete');
  await page.keyboard.press('Escape');
  for (const i of [0, 1, 2]) await tiles.nth(i).click({ modifiers: ['Control'] });
  await tiles.nth(1).click({ button: 'right' });
  await page.locator('[role=menu]').waitFor();
  expect(await page.locator('[role=menu] [data-menu-id]').first().innerText()).toBe('Archivar los 3');
  await page.keyboard.press('Escape');
  // keyboard opening on a focused envelope
  await page.locator(`${TILE} button.env`).nth(4).focus();
  await page.keyboard.press('Shift+F10');
  await page.locator('[role=menu]').waitFor();
  expect((await menuIds(page))[0]).toBe('open');
  await page.keyboard.press('Escape');
  await page.locator('[data-selection-bar]').getByRole('button', { name: 'Eliminar' }).click();
  await folder(page, 'trash');
  await page.locator(TILE).first().waitFor();
  await page.locator(TILE).first().click({ button: 'right' });
  await page.locator('[role=menu]').waitFor();
  const trash = await menuIds(page);
  expect(trash.includes('archive')).toBe(false);
  expect(await page.locator('[role=menu] [data-menu-id="delete"]').innerText()).toBe('Quemar');
});

test('views: snooze presets at 22:30 and muting a thread', async ({ open, page }) => {
  await openDesk(open, page, 'transport=fake', { now: new Date('2026-03-18T22:30:00') });
  const tile = page.locator(TILE).first();
  const id = await tile.getAttribute('data-message-drag');
  await tile.click({ button: 'right' });
  await page.locator('[role=menu] [data-menu-id="snooze"]').hover();
  await page.locator('[data-menu-id="snooze-0"]').waitFor();
  const presets = await page.locator('[data-menu-id^="snooze-"]').allInnerTexts();
  expect(presets).toEqual(['Más tarde hoy', 'Mañana', 'Este fin de semana', 'La semana que viene']);
  await page.locator('[data-menu-id="snooze-0"]').click();
  await eventually(async () => !(await tileIds(page)).includes(id), 'snoozed away');
  await folder(page, 'snoozed');
  await eventually(async () => (await tileIds(page)).includes(id), 'in the snoozed folder');
  await folder(page, 'inbox');
  const other = page.locator(TILE).first();
  await other.click({ button: 'right' });
  await page.locator('[role=menu] [data-menu-id="mute-thread"]').click();
  await other.click({ button: 'right' });
  await page.locator('[role=menu]').waitFor();
  expect((await menuIds(page)).includes('mute-thread')).toBe(false);
  expect(await page.locator('[role=menu] [data-menu-id="mute-sender"]').count()).toBe(1);
});

test('views: Ctrl+K searches and filters by label', async ({ open, page }) => {
  await openDesk(open, page);
  await page.keyboard.press('Control+k');
  const field = page.getByRole('dialog').getByRole('textbox');
  await field.waitFor();
  await field.fill('escr');
  await eventually(async () => (await page.locator('.pal__row').allInnerTexts()).join('|') === 'Escritorio', 'only the desk command');
  await field.fill('viajes');
  await page.locator('.pal__heading', { hasText: 'Etiquetas' }).waitFor();
  const rows = await page.locator('.pal__row').allInnerTexts();
  const labelIndex = rows.findIndex((r) => r.trim() === 'Viajes');
  expect(labelIndex >= 0).toBe(true);
  await page.locator('.pal__row').nth(labelIndex).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  await field.waitFor({ state: 'detached' });
  expect(await page.locator('.chip--active').innerText()).toContain('Viajes');
  await page.keyboard.press('Control+k');
  await field.waitFor();
  await page.keyboard.press('Control+k');
  await page.getByRole('dialog').waitFor({ state: 'detached' });
});

test('views: the burn dialog lists three subjects and "y más 2"', async ({ open, page }) => {
  await openDesk(open, page);
  const tiles = page.locator(TILE);
  for (const i of [0, 1, 2, 3, 4]) await tiles.nth(i).click({ modifiers: ['Control'] });
  await eventually(async () => (await selectionCount(page)) === 5, 'five selected');
  await page.keyboard.press('Delete');
  await folder(page, 'trash');
  await eventually(async () => (await tileIds(page)).length === 5, 'five in the trash');
  for (const i of [0, 1, 2, 3, 4])
    await page
      .locator(TILE)
      .nth(i)
      .click({ modifiers: ['Control'] });
  await page.keyboard.press('Delete');
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  expect(await dialog.locator('.burn__list li').count()).toBe(4);
  expect(await dialog.locator('.burn__more').innerText()).toBe('y más 2');
  expect(await dialog.getByRole('heading').innerText()).toContain('Quemar de la papelera');
  await dialog.getByRole('button', { name: 'Cancelar' }).click();
  await dialog.waitFor({ state: 'detached' });
});

test('views: a mixed selection asks only about the trashed and leaves the rest where it is', async ({ open, page }) => {
  await openDesk(open, page);
  await folder(page, 'starred');
  await eventually(async () => (await tileIds(page)).length >= 2, 'starred mail');
  const [first, second] = await tileIds(page);
  await page.locator(`[data-message-drag="${first}"]`).click({ modifiers: ['Control'] });
  await page.keyboard.press('Delete');
  await page.getByRole('button', { name: 'Deshacer' }).first().waitFor();
  // the first now lies in the trash but still shows among the starred
  await page.locator(`[data-message-drag="${first}"]`).click({ modifiers: ['Control'] });
  await page.locator(`[data-message-drag="${second}"]`).click({ modifiers: ['Control'] });
  await eventually(async () => (await selectionCount(page)) === 2, 'two selected');
  await page.keyboard.press('Delete');
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  expect(await dialog.locator('.burn__list li').count()).toBe(1);
  await dialog.getByRole('button', { name: 'Cancelar' }).click();
  await folder(page, 'trash');
  await eventually(async () => {
    const ids = await tileIds(page);
    return ids.includes(first) && !ids.includes(second);
  }, 'only the first in the trash');
  await folder(page, 'starred');
  await eventually(async () => (await tileIds(page)).includes(second), 'the second still among the starred');
});

test('views: menus open from the keyboard and run an entry', async ({ open, page }) => {
  await openDesk(open, page);
  const tile = page.locator(TILE).nth(2);
  const id = await tile.getAttribute('data-message-drag');
  await tile.locator('button.env').focus();
  await page.keyboard.press('ContextMenu');
  await page.locator('[role=menu]').waitFor();
  const star = page.locator('[role=menu] [data-menu-id="star"]');
  const starText = await star.innerText();
  await star.focus();
  await page.keyboard.press('Enter');
  await page.locator('[role=menu]').waitFor({ state: 'detached' });
  await tile.locator('button.env').focus();
  await page.keyboard.press('Shift+F10');
  await page.locator('[role=menu]').waitFor();
  expect((await page.locator('[role=menu] [data-menu-id="star"]').innerText()) !== starText).toBe(true);
  await page.keyboard.press('Escape');
  // outside the desktop shell the export entry stands disabled with its reason
  await tile.click({ button: 'right' });
  const exportEntry = page.locator('[role=menu] [data-menu-id="export-eml"]');
  expect(await exportEntry.getAttribute('aria-disabled')).toBe('true');
  expect(await exportEntry.getAttribute('title')).toBe('Hace falta el escritorio');
  await page.keyboard.press('Escape');
  // a spine folder opens its menu beside itself
  const inbox = page.locator('[data-spine="folder-inbox"]');
  await inbox.focus();
  await page.keyboard.press('Shift+F10');
  const folderMenu = page.locator('[role=menu]');
  await folderMenu.waitFor();
  expect((await menuIds(page))[0]).toBe('open-folder');
  const [button, menu] = [await inbox.boundingBox(), await folderMenu.boundingBox()];
  expect(Math.abs(menu.y - (button.y + 22)) < 30).toBe(true);
  expect(menu.x >= button.x).toBe(true);
  await page.keyboard.press('Escape');
  // the box menu, from the context-menu key on a box's label
  const box = page.locator('[data-box] .box__label').first();
  await box.focus();
  await page.keyboard.press('ContextMenu');
  await page.locator('[role=menu]').waitFor();
  expect((await menuIds(page))[0]).toBe('open-box');
  await page.keyboard.press('Escape');
  expect(typeof id).toBe('string');
});

test('views: Nueva caja puts a new box on the desk', async ({ open, page }) => {
  await openDesk(open, page);
  const before = await page.locator('[data-box]').count();
  await page.locator('[data-new-box]').click();
  const create = page.locator('[data-new-box-create]');
  await create.waitFor();
  expect(await create.isDisabled()).toBe(true);
  await page.getByRole('textbox', { name: 'Nombre de la caja' }).fill('Mudanza');
  expect(await create.isDisabled()).toBe(false);
  await page.getByRole('radio', { name: 'Oliva' }).click();
  expect(await page.getByRole('radio', { name: 'Oliva' }).getAttribute('aria-checked')).toBe('true');
  await page.getByRole('textbox', { name: 'Nombre de la caja' }).press('Enter');
  await create.waitFor({ state: 'detached' });
  await eventually(async () => (await page.locator('[data-box]').count()) === before + 1, 'one more box');
  expect(await page.locator('.box__name', { hasText: 'Mudanza' }).count()).toBe(1);
  // the owner preset is the first account while every account is shown: the toast says whose box it is
  await page.getByText('Caja creada').waitFor();
});

test("views: the boxes page draws the accounts' dots and spaces its controls when opened before any settings", async ({ open, page }) => {
  await openDesk(open, page);
  await page.locator('[data-spine="page-boxes"]').click();
  const section = page
    .locator('[data-box-section]')
    .filter({ has: page.locator('.org-box') })
    .first();
  await section.waitFor();
  // the account's colour dot
  const dot = await section.locator('header [aria-hidden="true"]').first().boundingBox();
  expect([Math.round(dot.width), Math.round(dot.height)]).toEqual([12, 12]);
  // each box's controls share rows with room between them
  const gaps = await section.locator('.org-box select').evaluateAll((els) =>
    els.map((e) => {
      const [before, self] = [e.previousElementSibling.getBoundingClientRect(), e.getBoundingClientRect()];
      return Math.abs(before.top - self.top) > 10 ? 'next row' : Math.round(self.left - before.right);
    }),
  );
  expect(gaps.length > 0 && gaps.every((gap) => gap === 'next row' || gap >= 8)).toBe(true);
});

test('views: the weather chip shows the reading of the moment', async ({ open, page }) => {
  await openDesk(open, page);
  // weather on, in the demo server's copy and in the page's own (whichever holds the mailbox)
  await page.getByRole('button', { name: 'Tema' }).first().click();
  await page.clock.runFor(500);
  await page.evaluate(() => {
    for (const [store, key] of [
      [sessionStorage, 'pelmora.fake-origin.v1'],
      [localStorage, 'pelmora.mailbox.v1'],
    ]) {
      const text = store.getItem(key);
      if (!text) continue;
      const mailbox = JSON.parse(text);
      Object.assign(mailbox.settings, { weatherEnabled: true, weatherCountry: 'AR', weatherPlace: 'Córdoba', weatherUnit: 'c' });
      store.setItem(key, JSON.stringify(mailbox));
    }
    const details = { humidity: 40, pressure: 1012, uv: 5, fog: 0, wind: 3, windDirection: 90 };
    const now = { temperature: 23.4, symbol: 'clearsky_day', icon: 'clear-day', details };
    const forecast = { fetchedAt: Date.now(), now, days: [{ date: '2026-03-18', min: 15, max: 27, symbol: 'clearsky_day', icon: 'clear-day', details }] };
    localStorage.setItem('pelmora.weather.v2:-31.3993,-64.2644', JSON.stringify({ fetchedAt: Date.now(), forecast }));
  });
  await page.reload();
  const chip = page.locator('[data-weather-chip]');
  await chip.waitFor();
  expect(await chip.innerText()).toBe('23°');
  expect(await chip.getAttribute('title')).toBe('Ahora · Córdoba · MET Norway');
  expect(await chip.locator('[data-weather-art]').getAttribute('data-weather-art')).toBe('clear-day');
});

test('views: the account alert opens the accounts settings and "Ahora no" puts it away', async ({ open, page }) => {
  await openDesk(open, page, 'transport=fake&fail=token');
  const bar = page.getByRole('status', { name: 'Problema con un buzón' });
  await bar.waitFor();
  const line = await bar.innerText();
  expect(line.includes('dejó de entrar')).toBe(true);
  expect(line.includes('Al buscar correo')).toBe(true);
  // the demo's accounts sign in with a password: the action goes to the settings
  await bar.locator('[data-alert-action]').click();
  await eventually(async () => (await page.locator('[data-top-bar]').innerText()).includes('Ajustes'), 'the settings page');
  expect(await page.locator('[data-app-spine]').getByRole('button', { name: 'Ajustes' }).getAttribute('aria-current')).toBe('page');
  await bar.getByRole('button', { name: 'Ahora no' }).click();
  await bar.waitFor({ state: 'detached' });
});

test('views: an attachment chip carries the attachment menu', async ({ open, page }) => {
  await openDesk(open, page);
  await page.locator('[data-spine="view-timeline"]').click();
  const chip = page.locator('.tcard [data-attachment]').first();
  await chip.waitFor();
  await chip.focus();
  await page.keyboard.press('Shift+F10');
  await page.locator('[role=menu]').waitFor();
  const ids = await menuIds(page);
  expect(ids[0]).toBe('open-mail');
  expect(ids.includes('copy-name')).toBe(true);
  // outside the desktop shell the file entries cannot be chosen
  for (const id of ['open-attachment', 'save-attachment-as', 'save-attachment']) {
    expect(await page.locator(`[role=menu] [data-menu-id="${id}"]`).getAttribute('aria-disabled')).toBe('true');
  }
  await page.locator('[role=menu] [data-menu-id="open-mail"]').click();
  await page.locator('[role=menu]').waitFor({ state: 'detached' });
});

test('views: focus mode fades the quiet envelopes once they have risen', async ({ open, page }) => {
  await openDesk(open, page);
  await page.getByRole('button', { name: 'Foco' }).first().click();
  const faded = page.locator('.tile--faded');
  await faded.first().waitFor();
  // what shows is the product of the tile's and its body's opacity, after the rise has ended
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
  const shown = await faded.evaluateAll((tiles) =>
    tiles.map((t) => Number(getComputedStyle(t).opacity) * Number(getComputedStyle(t.querySelector('.tile__body')).opacity)),
  );
  expect(shown.length > 0).toBe(true);
  for (const opacity of shown) expect(Math.abs(opacity - 0.45) < 0.01).toBe(true);
  const clear = await page
    .locator(`${TILE}:not(.tile--faded)`)
    .first()
    .evaluate((t) => Number(getComputedStyle(t).opacity));
  expect(clear).toBe(1);
});

test('views: the desk rests hidden while the calendar shows and comes back as it was left', async ({ open, page }) => {
  await openDesk(open, page);
  const scroller = page.locator('[data-desk-scroll]');
  // a wheel turn asks for the whole view at once, as a user's scroll does
  await scroller.hover();
  await page.mouse.wheel(0, 100);
  await scroller.evaluate((el) => el.scrollTo({ top: 600 }));
  await eventually(async () => (await scroller.evaluate((el) => el.scrollTop)) === 600, 'the desk scrolled');
  const shown = await settledTileIds(page);
  const desk = await page.locator('[data-desk]').elementHandle();
  await page.locator('[data-app-spine]').getByRole('button', { name: 'Calendario' }).click();
  await page.locator('[data-testid="calendar-page"]').waitFor();
  // the kept desk is in the page but out of sight
  expect(await page.locator('[data-desk]').count()).toBe(1);
  expect(await page.locator('[data-desk]:visible').count()).toBe(0);
  await page.locator('[data-spine="view-desk"]').click();
  await page.locator('[data-testid="calendar-page"]').waitFor({ state: 'detached' });
  await page.locator(TILE).first().waitFor();
  // the same desk, where it was left
  expect(await desk.evaluate((el) => el.isConnected && el.checkVisibility())).toBe(true);
  expect(await scroller.evaluate((el) => el.scrollTop)).toBe(600);
  expect(await settledTileIds(page)).toEqual(shown);
});
