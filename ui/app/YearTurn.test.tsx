// @vitest-environment jsdom
import './testStoreEnv';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { polyfillDom } from '../components/renderViews';
import { I18nProvider } from '../i18n';
import { emptyMailbox } from '../model/mailbox';
import { mailboxWith } from '../model/testkit';
import type { ManualHoliday } from '../model/settings';
import { testEnv } from '../store/testEnv';
import { YearTurn } from './YearTurn';

afterEach(cleanup);

const leap: ManualHoliday = { id: 'hol-1', date: '2024-02-29', name: 'Día bisiesto', countryCode: 'AR' };
const kept: ManualHoliday = { id: 'hol-2', date: '2025-07-09', name: 'Independencia', countryCode: 'AR' };

async function draw(holidays: ManualHoliday[], manualYear: number | undefined) {
  polyfillDom();
  const settings = { ...emptyMailbox().settings, calendarManualHolidays: holidays, ...(manualYear === undefined ? {} : { calendarManualYear: manualYear }) };
  const t = testEnv(mailboxWith([], { settings }));
  await t.mail.getState().init();
  render(
    <I18nProvider language="es">
      <p>la bandeja</p>
      <YearTurn store={t.mail} year={2025} />
    </I18nProvider>,
  );
  return t;
}

describe("the year's turn in the main window", () => {
  it('asks on any page when older own holidays wait, and moving them turns 29 February into 28 February', async () => {
    const t = await draw([leap, kept], 2024);
    expect(t.mail.getState().page).toBe('mail');
    const move = await screen.findByRole('button', { name: 'Mover a 2025' }, { timeout: 5000 });
    expect(screen.getByText(/Día bisiesto/)).toBeTruthy();
    await act(async () => fireEvent.click(move));
    const settings = t.mail.getState().mailbox!.settings;
    expect(settings.calendarManualHolidays.map((h) => h.date)).toEqual(['2025-02-28', '2025-07-09']);
    expect(settings.calendarManualYear).toBe(2025);
    expect(screen.queryByRole('button', { name: 'Mover a 2025' })).toBeNull();
  });

  it.each([
    ['the year was reviewed already', [leap, kept], 2025],
    ['every holiday lies in this year', [kept], undefined],
  ])('stays quiet when %s', async (_name, holidays, year) => {
    await draw(holidays, year);
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(document.querySelector('[data-holiday-rollover]')).toBeNull();
  });

  it('"Preguntar después" closes it without a change, and it does not come back while the page lives', async () => {
    const t = await draw([leap], undefined);
    fireEvent.click(await screen.findByRole('button', { name: 'Preguntar después' }, { timeout: 5000 }));
    expect(document.querySelector('[data-holiday-rollover]')).toBeNull();
    act(() => t.mail.getState().setSettings({ calendarHolidayTint: false }));
    expect(document.querySelector('[data-holiday-rollover]')).toBeNull();
    expect(t.mail.getState().mailbox!.settings.calendarManualHolidays).toEqual([leap]);
  });
});
