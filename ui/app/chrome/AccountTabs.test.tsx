// @vitest-environment jsdom
import { act, fireEvent, screen } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { account, mailboxWith, message } from '../../model/testkit';
import { failedChecks, testResultKey } from './accountHealth';
import { AccountTabs } from './AccountTabs';

const at = '2026-03-18T10:00:00.000Z';

describe('failedChecks and testResultKey', () => {
  it.each([
    ['no check', account('a'), []],
    ['all fine', account('a', { check: { at, imap: { ok: true, code: 'ok' }, smtp: { ok: true, code: 'ok' } } }), []],
    ['SMTP failed', account('a', { check: { at, imap: { ok: true, code: 'ok' }, smtp: { ok: false, code: 'auth' } } }), ['smtp']],
    [
      'a POP3 account reads its POP3 entry, not IMAP',
      account('a', { provider: 'pop3', check: { at, imap: { ok: false, code: 'tls' }, pop3: { ok: false, code: 'timeout' } } }),
      ['pop3'],
    ],
  ])('%s', (_n, a, protocols) => expect(failedChecks(a).map((f) => f.protocol)).toEqual(protocols));

  it.each([
    ['ok', true, 'account.test.ok'],
    ['scope', false, 'account.test.scope'],
    ['weird', false, 'account.test.protocol'],
  ])('%s', (code, ok, key) => expect(testResultKey(code, ok)).toBe(key));
});

describe('AccountTabs', () => {
  const mailbox = mailboxWith(
    [
      message('m1', { accountId: 'acc-1', unread: true }),
      message('m2', { accountId: 'acc-2', unread: true }),
      message('m3', { accountId: 'acc-2', unread: true }),
    ],
    {
      accounts: [account('acc-1', { name: 'Trabajo', check: { at, imap: { ok: false, code: 'auth' } } }), account('acc-2', { name: 'Casa' })],
    },
  );

  it('shows "all" with the sum, a health badge on the failing account, and selects by keys', () => {
    const { store } = renderViews(<AccountTabs />, mailbox);
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => t.textContent)).toEqual(['Todas3', 'Trabajo!1', 'Casa2']);
    expect(screen.getByRole('img').getAttribute('aria-label')).toBe('Probar la conexión: El servidor rechazó las credenciales');
    fireEvent.keyDown(tabs[0], { key: 'ArrowLeft' });
    expect(store.getState().accountId).toBe('acc-2');
    fireEvent.keyDown(screen.getAllByRole('tab')[2], { key: 'Home' });
    expect(store.getState().accountId).toBe('');
  });

  it('opens one colour popover at a time; choosing a swatch sets the colour', () => {
    const setAccountColor = vi.fn();
    const { store } = renderViews(<AccountTabs />, mailbox, { setAccountColor });
    fireEvent.click(screen.getByRole('button', { name: 'Color: Trabajo' }));
    expect(store.getState().accountId).toBe('');
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Color: Casa' })));
    expect(screen.getAllByRole('button', { name: 'Lacre' })).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Aviador' }));
    expect(setAccountColor).toHaveBeenCalledWith('acc-2', '#2c4fd6');
    expect(screen.queryByRole('button', { name: 'Lacre' })).toBeNull();
  });
});
