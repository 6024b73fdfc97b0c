// @vitest-environment jsdom
import './testStoreEnv';
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { polyfillDom } from '../components/renderViews';
import { I18nProvider } from '../i18n';
import { mailboxWith, message } from '../model/testkit';
import type { Box } from '../model/types';
import { BoxWindow } from '../organise/boxes/BoxWindow';
import { OrganiseStoreContext } from '../organise/port';
import { testEnv } from '../store/testEnv';
import { MailViews } from '../views/MailViews';
import { useMail, ViewStoreContext } from '../views/port';
import { KeptMailPage } from './KeptMailPage';

afterEach(cleanup);

const box: Box = { id: 'box-1', name: 'Papeles', tone: 'kraft', labelStyle: 'clasica', accountId: '', at: { x: 0, y: 0 }, seenAt: '2026-01-01T00:00:00.000Z' };

// the real mail page's parts, as the main window keeps them
const mailPage = (
  <>
    <MailViews />
    <BoxWindow />
  </>
);

function Pages() {
  const page = useMail((s) => s.page);
  return <KeptMailPage shown={page === 'mail'} mail={mailPage} other={<p data-other-page>{page}</p>} />;
}

async function drawPages() {
  polyfillDom();
  const t = testEnv(mailboxWith([message('m1', { folder: 'box', boxId: 'box-1' }), message('m2'), message('m3')], { boxes: [box] }));
  await t.mail.getState().init();
  render(
    <I18nProvider language="es">
      <ViewStoreContext.Provider value={t.mail}>
        <OrganiseStoreContext.Provider value={t.mail}>
          <Pages />
        </OrganiseStoreContext.Provider>
      </ViewStoreContext.Provider>
    </I18nProvider>,
  );
  return t.mail;
}

const escape = () => act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
const shownDesk = () => document.querySelector<HTMLElement>('[data-desk]');

describe('KeptMailPage', () => {
  it('keeps the desk hidden under another page, its keys at rest, and shows the same desk again', async () => {
    const mail = await drawPages();
    const desk = shownDesk();
    expect(desk).not.toBeNull();
    act(() => mail.getState().openBox('box-1'));
    expect(document.querySelector('[data-box-window="box-1"]')).not.toBeNull();

    act(() => mail.getState().setPage('calendar'));
    expect(document.querySelector('[data-other-page]')!.textContent).toBe('calendar');
    // the same desk, out of sight; the open box's Escape does not act behind the page
    expect(shownDesk()).toBe(desk);
    expect(desk!.style.display).toBe('none');
    escape();
    expect(mail.getState().openBoxId).toBe('box-1');

    act(() => mail.getState().setPage('mail'));
    expect(document.querySelector('[data-other-page]')).toBeNull();
    expect(shownDesk()).toBe(desk);
    expect(desk!.style.display).toBe('');
    // back in sight, the box's keys act again
    escape();
    expect(mail.getState().openBoxId).toBeNull();
  });

  it('keeps every later page, not only the calendar, on top of the same hidden desk', async () => {
    const mail = await drawPages();
    const desk = shownDesk();
    for (const page of ['settings', 'contacts', 'rules', 'calendar'] as const) {
      act(() => mail.getState().setPage(page));
      expect([document.querySelector('[data-other-page]')!.textContent, shownDesk() === desk, !!desk!.closest('[style*="display: none"]')]).toEqual([
        page,
        true,
        true,
      ]);
    }
  });
});
