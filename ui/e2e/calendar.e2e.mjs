// The calendar page on the demonstration mailbox, in a zone that changes its clocks
// (Madrid moves to summer time on 29 March 2026).
import { createServer } from 'node:http';
import { eventually, expect, test } from './harness.mjs';

const MADRID = { timezoneId: 'Europe/Madrid', now: new Date('2026-03-27T09:00:00+01:00') };

async function openCalendar(open, page, query = 'transport=fake') {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await open(query);
  await page.getByRole('button', { name: 'Calendario' }).first().click();
  await page.locator('[data-testid="calendar-page"]').waitFor();
}

async function sweep(page, from, to) {
  const a = await page.locator(`[data-drop="${from}"]`).boundingBox();
  const b = await page.locator(`[data-drop="${to}"]`).boundingBox();
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 8 });
  await page.mouse.up();
}

async function dragTo(page, source, target, within = '') {
  const a = await source.boundingBox();
  const b = await page.locator(`${within}[data-drop="${target}"]`).boundingBox();
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width / 2 + 3, a.y + a.height / 2);
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 10 });
  await page.mouse.up();
}

test(
  'calendar: every view draws the sample events',
  async ({ open, page }) => {
    await openCalendar(open, page);
    const drawn = { month: '.cal-chip', week: '.cal-block', day: '.cal-block', year: '.cal-year__day', agenda: '.cal-agenda__row' };
    for (const [mode, selector] of Object.entries(drawn)) {
      await page.locator(`[data-calendar-tab="${mode}"]`).click();
      const grid = page.locator(`[data-calendar-grid="${mode}"]`);
      await grid.waitFor();
      await eventually(async () => (await grid.locator(selector).count()) > 0, `${mode} drawn`);
    }
    // The month grid starts on Monday 23 February: 1 March 2026 is a Sunday.
    await page.locator('[data-calendar-tab="month"]').click();
    const days = await page.locator('.cal-cell').evaluateAll((els) => els.map((e) => e.dataset.day));
    expect([days[0], days[6], days.length % 7]).toEqual(['2026-02-23', '2026-03-01', 0]);
  },
  MADRID,
);

test(
  'calendar: the month picker names the months in the page language and moves the view',
  async ({ open, page }) => {
    await openCalendar(open, page);
    const picker = page.locator('[data-calendar-month-picker]');
    expect(await picker.textContent()).toBe('marzo de 2026');
    await picker.click();
    await page.getByRole('button', { name: '2027' }).click();
    await page.locator('.cal-monthpicker__months button[data-month="5"]').click();
    await eventually(async () => (await picker.textContent()) === 'mayo de 2027', 'title follows the pick');
    const days = await page.locator('.cal-cell').evaluateAll((els) => els.map((e) => e.dataset.day));
    expect([days[0], days.length]).toEqual(['2027-04-26', 42]);
  },
  MADRID,
);

test(
  'calendar: an event swept on the week view across the change of clocks, then edited',
  async ({ open, page }) => {
    await openCalendar(open, page);
    await page.locator('[data-calendar-tab="week"]').click();
    await sweep(page, 'slot-2026-03-29-10:00', 'slot-2026-03-29-11:30');
    const editor = page.locator('[data-event-editor]');
    await editor.waitFor();
    expect(await editor.locator('input[name="startTime"]').inputValue()).toBe('10:00');
    expect(await editor.locator('input[name="endTime"]').inputValue()).toBe('12:00');
    // Too short first: the check speaks, nothing is stored.
    await editor.locator('input[name="title"]').fill('Feria');
    await editor.locator('input[name="endTime"]').fill('10:10');
    await editor.locator('[data-event-save]').click();
    expect(await editor.getByRole('alert').innerText()).toBe('Un evento dura al menos 15 minutos');
    await editor.locator('input[name="endTime"]').fill('12:00');
    await editor.locator('[data-event-save]').click();
    await editor.waitFor({ state: 'detached' });
    const block = page.locator('[data-calendar-grid="week"] .cal-block', { hasText: 'Feria' });
    await block.waitFor();
    // Sunday 29 March has 23 hours, yet 10:00 sits ten rows of 56 px down.
    const top = await block.evaluate((el) => el.getBoundingClientRect().top - el.closest('.cal-hours__col').getBoundingClientRect().top);
    expect(top).toBe(560);
    await block.click();
    await editor.waitFor();
    await editor.locator('input[name="title"]').fill('Feria del libro');
    // Moving the start to Monday keeps the two hours.
    await editor.locator('input[name="startDate"]').fill('30/03/2026');
    expect(await editor.locator('input[name="endDate"]').inputValue()).toBe('30/03/2026');
    await editor.locator('[data-event-save]').click();
    await editor.waitFor({ state: 'detached' });
    await page.locator('[data-calendar-tab="month"]').click();
    await eventually(async () => (await page.locator('[data-day="2026-03-30"] .cal-chip', { hasText: 'Feria del libro' }).count()) === 1, 'moved to Monday');
    expect(await page.locator('[data-day="2026-03-29"] .cal-chip', { hasText: 'Feria' }).count()).toBe(0);
  },
  MADRID,
);

test(
  'calendar: mail dropped on a day leaves the rail snoozed; a contact dropped on a day opens a draft at 09:00',
  async ({ open, page }) => {
    await openCalendar(open, page);
    await page.getByRole('tab', { name: 'Pospuestos' }).click();
    const card = page.locator('[data-rail-mail]').first();
    const id = await card.getAttribute('data-rail-mail');
    await dragTo(page, card, 'day-2026-03-31');
    await eventually(async () => (await page.locator(`[data-rail-mail="${id}"]`).count()) === 0, 'the snoozed mail leaves the rail');
    await page.getByRole('tab', { name: 'Contactos' }).click();
    const contact = page.locator('[data-rail-contact]').first();
    await dragTo(page, contact, 'day-2026-04-02');
    const editor = page.locator('[data-event-editor]');
    await editor.waitFor();
    expect([await editor.locator('input[name="startDate"]').inputValue(), await editor.locator('input[name="startTime"]').inputValue()]).toEqual([
      '02/04/2026',
      '09:00',
    ]);
    expect((await editor.locator('.ev-editor__guests .ev-chip').count()) > 0).toBe(true);
  },
  MADRID,
);

test(
  'calendar: holidays come from the service once, tint the day and warn in the editor',
  async ({ open, page }) => {
    const asked = [];
    const server = createServer((req, res) => {
      asked.push(req.url);
      const body =
        req.url === '/api/v3/PublicHolidays/2026/ES'
          ? JSON.stringify([{ date: '2026-04-02', localName: 'Jueves Santo', name: 'Maundy Thursday', countryCode: 'ES' }])
          : '';
      res.writeHead(body ? 200 : 404, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
      res.end(body);
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    try {
      await page.addInitScript((origin) => (window.__PELMORA_HOLIDAYS__ = origin), `http://127.0.0.1:${server.address().port}`);
      await openCalendar(open, page);
      await page.evaluate(() => window.__pelmora.settings({ calendarHolidayTint: false, calendarHolidayNames: false, calendarCountry: 'ES' }));
      await page.waitForTimeout(300);
      expect(asked).toEqual([]);
      await page.evaluate(() => window.__pelmora.settings({ calendarHolidayTint: true, calendarHolidayNames: true }));
      const cell = page.locator('[data-day="2026-04-02"]');
      await eventually(async () => (await cell.getAttribute('data-holiday')) !== null, 'the holiday tint');
      expect(await cell.locator('.cal-cell__holiday').innerText()).toBe('Jueves Santo');
      await page.locator('[data-calendar-tab="week"]').click();
      await page.locator('[data-calendar-tab="month"]').click();
      expect(asked).toEqual(['/api/v3/PublicHolidays/2026/ES']);
      await cell.locator('.cal-cell__zoom').click();
      await page.locator('[data-calendar-grid="day"]').waitFor();
      await page.locator('[data-calendar-new]').click();
      expect(await page.locator('[data-holiday-warning]').innerText()).toContain('España: Jueves Santo');
    } finally {
      await new Promise((done) => server.close(done));
    }
  },
  MADRID,
);

test(
  'calendar: the weather of the day opens its panel',
  async ({ open, page }) => {
    await page.addInitScript(() => {
      const at = Date.parse('2026-03-27T08:50:00+01:00');
      const day = (date, max, symbol) => ({
        date,
        min: 8,
        max,
        symbol,
        icon: symbol === 'rain' ? 'rain' : 'clear-day',
        details: { humidity: 71, pressure: 1021, uv: 3.4, fog: 0, wind: 4.2, windDirection: 200 },
      });
      const forecast = { fetchedAt: at, now: null, days: [day('2026-03-27', 19, 'clearsky_day'), day('2026-03-28', 15, 'rain')] };
      localStorage.setItem('pelmora.weather.v2:40.4168,-3.7038', JSON.stringify({ fetchedAt: at, forecast }));
    });
    await openCalendar(open, page);
    await page.evaluate(() => window.__pelmora.settings({ weatherEnabled: true, weatherCountry: 'ES', weatherPlace: 'Madrid', weatherDetails: true }));
    const mark = page.locator('[data-day="2026-03-28"] [data-weather-day]');
    await mark.waitFor();
    expect(await mark.innerText()).toContain('15°');
    await mark.click();
    const panel = page.locator('[data-weather-panel]');
    await panel.waitFor();
    const text = await panel.innerText();
    for (const part of ['8° / 15°', 'España · Madrid', '3.4', 'Moderado', '1021 hPa', '15 km/h']) expect(text).toContain(part);
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });
    // In the day view the day's weather stands at the top right of the day's header.
    await page.locator('[data-day="2026-03-28"] .cal-cell__zoom').click();
    const head = page.locator('[data-calendar-grid="day"] .cal-hours__dayhead');
    await head.waitFor();
    const [h, w] = [await head.boundingBox(), await head.locator('[data-weather-day]').boundingBox()];
    expect([Math.abs(h.x + h.width - (w.x + w.width)) <= 16, Math.abs(w.y - h.y) <= 16, w.y + w.height <= h.y + h.height]).toEqual([true, true, true]);
  },
  MADRID,
);

test(
  'calendar: one menu serves the month grid: an event chip gets the event menu, a day the day menu, from the mouse and the keyboard',
  async ({ open, page }) => {
    await openCalendar(open, page);
    const chip = page.locator('[data-calendar-grid="month"] .cal-chip').first();
    await chip.click({ button: 'right' });
    const eventMenu = page.locator('[data-menu="event"]');
    await eventMenu.waitFor();
    expect(await eventMenu.locator('[data-menu-id="edit-event"]').count()).toBe(1);
    await eventMenu.locator('[data-menu-id="edit-event"]').click();
    const editor = page.locator('[data-event-editor]');
    await editor.waitFor();
    expect(await editor.locator('input[name="title"]').inputValue()).toBe(await chip.getAttribute('title'));
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    await page.locator('[data-day="2026-03-31"] .cal-cell__date').click({ button: 'right' });
    const dayMenu = page.locator('[data-menu="day"]');
    await dayMenu.waitFor();
    expect(await dayMenu.locator('[data-menu-id="new-event"]').count()).toBe(1);
    expect(await page.locator('[data-menu="event"]').count()).toBe(0);
    await page.keyboard.press('Escape');
    await dayMenu.waitFor({ state: 'detached' });
    await chip.focus();
    await page.keyboard.press('Shift+F10');
    await eventMenu.waitFor();
  },
  MADRID,
);

test(
  'calendar: a chip dragged to another day moves there; a cell opened with its corner control plays its opening first',
  async ({ open, page }) => {
    await open('transport=fake');
    await page.getByRole('button', { name: 'Calendario' }).first().click();
    await page.locator('[data-testid="calendar-page"]').waitFor();
    const chip = page.locator('[data-calendar-grid="month"] [data-drag-occurrence]').first();
    const id = await chip.getAttribute('data-event-id');
    const from = await chip.evaluate((el) => el.closest('[data-day]').dataset.day);
    const to = from === '2026-03-31' ? 'day-2026-03-30' : 'day-2026-03-31';
    await dragTo(page, chip, to);
    const month = '[data-calendar-grid="month"]';
    const moved = page.locator(`${month} [data-day="${to.slice(4)}"] [data-event-id="${id}"]`);
    await eventually(async () => (await moved.count()) === 1, 'the chip on its new day');
    expect(await page.locator(`${month} [data-day="${from}"] [data-event-id="${id}"]`).count()).toBe(0);
    const cell = page.locator(`${month} [data-day="2026-03-27"]`);
    await cell.locator('.cal-cell__zoom').click();
    expect(await cell.getAttribute('data-opening')).toBe('true');
    await page.locator('[data-calendar-grid="day"]').waitFor();
  },
  MADRID,
);

test(
  'calendar: mail dropped on a week slot stays in the rail; dropped on the same week’s day header it is snoozed',
  async ({ open, page }) => {
    await openCalendar(open, page);
    await page.locator('[data-calendar-tab="week"]').click();
    await page.locator('[data-calendar-grid="week"]').waitFor();
    await page.getByRole('tab', { name: 'Pospuestos' }).click();
    const card = page.locator('[data-rail-mail]').first();
    const id = await card.getAttribute('data-rail-mail');
    await page.locator('[data-calendar-grid="week"] [data-drop="slot-2026-03-26-10:00"]').scrollIntoViewIfNeeded();
    await dragTo(page, card, 'slot-2026-03-26-10:00', '[data-calendar-grid="week"] ');
    await page.waitForTimeout(300);
    expect(await page.locator(`[data-rail-mail="${id}"]`).count()).toBe(1);
    await dragTo(page, page.locator(`[data-rail-mail="${id}"]`), 'day-2026-03-26', '[data-calendar-grid="week"] ');
    await eventually(async () => (await page.locator(`[data-rail-mail="${id}"]`).count()) === 0, 'the mail dropped on the day leaves the rail');
  },
  MADRID,
);

test(
  'calendar: the month title and each month of the year open the month menu, which adds a holiday on the first',
  async ({ open, page }) => {
    await openCalendar(open, page);
    const addOnFirst = async (trigger, date, name) => {
      await trigger();
      const menu = page.locator('[data-menu="month"]');
      await menu.waitFor();
      await menu.locator('[data-menu-id="add-holiday-month"]').click();
      const dialog = page.locator('[data-holiday-dialog]');
      await dialog.waitFor();
      expect(await dialog.getByLabel('Fecha', { exact: true }).inputValue()).toBe(date);
      await dialog.getByRole('textbox', { name: 'Nombre' }).fill(name);
      await dialog.getByRole('button', { name: 'Guardar' }).click();
      await dialog.waitFor({ state: 'detached' });
    };
    await addOnFirst(() => page.locator('[data-calendar-month-picker]').click({ button: 'right' }), '01/03/2026', 'Día del gremio');
    await eventually(async () => (await page.locator('[data-day="2026-03-01"]').getAttribute('data-holiday')) !== null, 'the first of March marked');
    await page.locator('[data-calendar-tab="year"]').click();
    const may = page.locator('.cal-year__title').nth(4);
    await addOnFirst(
      async () => {
        await may.focus();
        await page.keyboard.press('Shift+F10');
      },
      '01/05/2026',
      'Puente de mayo',
    );
    await eventually(async () => (await may.innerText()).includes('1'), 'May counts its holiday');
    await may.click();
    const first = page.locator('[data-day="2026-05-01"]');
    await eventually(async () => (await first.getAttribute('data-holiday')) !== null, 'the first of May marked');
    expect(await first.getAttribute('title')).toContain('Puente de mayo');
  },
  MADRID,
);

test(
  'calendar: the editor names its all-day switch in sight; pressing the name stores a one-day event that reopens on that day',
  async ({ open, page }) => {
    await openCalendar(open, page);
    await page.locator('[data-day="2026-03-31"] .cal-cell__zoom').click();
    await page.locator('[data-calendar-grid="day"]').waitFor();
    await page.locator('[data-calendar-new]').click();
    const editor = page.locator('[data-event-editor]');
    await editor.waitFor();
    await editor.locator('input[name="title"]').fill('Mudanza');
    await editor.locator('.ev-editor__toggle > span', { hasText: 'Todo el día' }).click();
    expect(await editor.locator('input[name="startTime"], input[name="endTime"], .pel-timefield').count()).toBe(0);
    await editor.locator('[data-event-save]').click();
    await editor.waitFor({ state: 'detached' });
    await page.locator('[data-calendar-tab="month"]').click();
    const chip = page.locator('[data-day="2026-03-31"] .cal-chip', { hasText: 'Mudanza' });
    await chip.waitFor();
    expect(await page.locator('[data-day="2026-04-01"] .cal-chip', { hasText: 'Mudanza' }).count()).toBe(0);
    await chip.click();
    await editor.waitFor();
    expect([await editor.locator('input[name="startDate"]').inputValue(), await editor.locator('input[name="endDate"]').inputValue()]).toEqual([
      '31/03/2026',
      '31/03/2026',
    ]);
    expect(await editor.getByRole('switch', { name: 'Todo el día' }).getAttribute('aria-checked')).toBe('true');
  },
  MADRID,
);

test(
  'calendar: the named previous and next buttons step the month; in the day view the arrow keys step the day',
  async ({ open, page }) => {
    await openCalendar(open, page);
    const picker = page.locator('[data-calendar-month-picker]');
    await page.getByRole('button', { name: 'Siguiente', exact: true }).click();
    await eventually(async () => (await picker.textContent()) === 'abril de 2026', 'a month on');
    await page.getByRole('button', { name: 'Anterior', exact: true }).click();
    await page.getByRole('button', { name: 'Anterior', exact: true }).click();
    await eventually(async () => (await picker.textContent()) === 'febrero de 2026', 'two months back');
    await page.getByRole('button', { name: 'Hoy' }).click();
    await page.locator('[data-day="2026-03-28"] .cal-cell__zoom').click();
    const shownDay = page.locator('[data-calendar-grid="day"] [data-drop^="day-"]');
    await shownDay.waitFor();
    expect(await shownDay.getAttribute('data-drop')).toBe('day-2026-03-28');
    await page.keyboard.press('ArrowRight');
    await eventually(async () => (await shownDay.getAttribute('data-drop')) === 'day-2026-03-29', 'the next day');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await eventually(async () => (await shownDay.getAttribute('data-drop')) === 'day-2026-03-27', 'two days back');
  },
  MADRID,
);

test(
  'calendar: one occurrence of a series edited alone takes its new title on its day; the other days keep the series',
  async ({ open, page }) => {
    await openCalendar(open, page);
    await page.locator('[data-day="2026-03-23"] .cal-cell__zoom').click();
    await page.locator('[data-calendar-grid="day"]').waitFor();
    await page.locator('[data-calendar-new]').click();
    const editor = page.locator('[data-event-editor]');
    await editor.waitFor();
    await editor.locator('input[name="title"]').fill('Guardia');
    await editor.locator('select[name="repeat"]').selectOption('daily');
    await editor.locator('[data-event-save]').click();
    await editor.waitFor({ state: 'detached' });
    await page.locator('[data-calendar-tab="month"]').click();
    const grid = page.locator('[data-calendar-grid="month"]');
    const on = (day, title) => grid.locator(`[data-day="${day}"] .cal-chip`, { hasText: title });
    await on('2026-03-26', 'Guardia').waitFor();
    await on('2026-03-25', 'Guardia').click();
    await editor.waitFor();
    expect(await editor.locator('input[name="startDate"]').inputValue()).toBe('25/03/2026');
    await editor.locator('input[name="title"]').fill('Guardia cambiada');
    await editor.locator('[data-event-save]').click();
    const question = editor.getByRole('alertdialog', { name: 'Este evento se repite' });
    await question.waitFor();
    await question.getByRole('button', { name: 'Sólo esta' }).click();
    await editor.waitFor({ state: 'detached' });
    await eventually(async () => (await on('2026-03-25', 'Guardia cambiada').count()) === 1, 'the edited occurrence on its day');
    expect(await grid.locator('[data-day="2026-03-25"] .cal-chip[title="Guardia"]').count()).toBe(0);
    for (const day of ['2026-03-24', '2026-03-26', '2026-03-31'])
      expect([day, await grid.locator(`[data-day="${day}"] .cal-chip[title="Guardia"]`).count()]).toEqual([day, 1]);
    expect(await grid.locator('.cal-chip[title="Guardia cambiada"]').count()).toBe(1);
  },
  MADRID,
);

test(
  'calendar: an event from 22:00 to 02:00 is drawn on both days of the week, clipped at midnight',
  async ({ open, page }) => {
    await openCalendar(open, page);
    await page.locator('[data-calendar-tab="week"]').click();
    await page.locator('[data-calendar-grid="week"] [data-drop="slot-2026-03-24-22:00"]').scrollIntoViewIfNeeded();
    await page.locator('[data-calendar-grid="week"] [data-drop="slot-2026-03-24-22:00"]').click();
    const editor = page.locator('[data-event-editor]');
    await editor.waitFor();
    await editor.locator('input[name="title"]').fill('Turno de noche');
    await editor.locator('input[name="endDate"]').fill('25/03/2026');
    await editor.locator('input[name="endTime"]').fill('02:00');
    await editor.locator('[data-event-save]').click();
    await editor.waitFor({ state: 'detached' });
    const placeOn = (day) =>
      page.locator(`[data-calendar-grid="week"] .cal-hours__col[data-day="${day}"] .cal-block`, { hasText: 'Turno de noche' }).evaluate((el) => {
        const col = el.closest('.cal-hours__col').getBoundingClientRect();
        const r = el.getBoundingClientRect();
        return [Math.round(r.top - col.top), Math.round(r.height)];
      });
    await eventually(async () => (await placeOn('2026-03-24').catch(() => null)) !== null, 'drawn on the first day');
    expect(await placeOn('2026-03-24')).toEqual([22 * 56, 2 * 56]);
    expect(await placeOn('2026-03-25')).toEqual([0, 2 * 56]);
    expect(await page.locator('[data-calendar-grid="week"] .cal-block', { hasText: 'Turno de noche' }).count()).toBe(2);
  },
  MADRID,
);

test(
  'calendar: the hour label of the first hour shown stands whole below the header, in the week and the day',
  async ({ open, page }) => {
    await openCalendar(open, page);
    for (const mode of ['week', 'day']) {
      await page.locator(`[data-calendar-tab="${mode}"]`).click();
      const scroll = page.locator(`[data-calendar-grid="${mode}"] .cal-hours__scroll`);
      await scroll.waitFor();
      await eventually(async () => (await scroll.evaluate((el) => el.scrollTop)) > 0, `${mode} scrolled to the morning`);
      // every label that shows at all shows whole: none is cut by the top of the scrolled grid
      const shown = await scroll.evaluate((el) => {
        const top = el.getBoundingClientRect().top;
        return [...el.querySelectorAll('.cal-hours__labels span')]
          .map((label) => ({ text: label.textContent, rect: label.getBoundingClientRect() }))
          .filter(({ rect }) => rect.bottom > top)
          .map(({ text, rect }) => ({ text, whole: rect.top >= top - 0.5 }));
      });
      expect({ mode, first: shown[0] }).toEqual({ mode, first: { text: mode === 'week' ? '07:00' : shown[0].text, whole: true } });
      expect(shown.every((s) => s.whole)).toBe(true);
    }
  },
  MADRID,
);
