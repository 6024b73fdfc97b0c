// @vitest-environment jsdom
import '../testStoreEnv';
import { act, fireEvent, screen } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { account, mailboxWith } from '../../model/testkit';
import { toastLog } from '../../store/port';
import { AccountAlertBar } from './Status';
import { usesOAuth } from './texts';

const oauthAccount = account('acc-1', { name: 'Trabajo', auth: 'oauth', oauth: { provider: 'google', clientId: 'x' } });
const passwordAccount = account('acc-2', { name: 'Casa' });
const mailbox = mailboxWith([], { accounts: [oauthAccount, passwordAccount] });
const lastToast = () => toastLog.at(-1);

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('usesOAuth', () => {
  it.each([
    [{ auth: 'oauth' }, true],
    [{ credentialRef: ' OAuth:google:x ' }, true],
    [{ credentialRef: 'pw:acc-1' }, false],
    [{}, false],
    [null, false],
  ])('%j gives %s', (a, expected) => expect(usesOAuth(a)).toBe(expected));
});

describe('AccountAlertBar', () => {
  it('shows the first alert with the count of the others', () => {
    renderViews(<AccountAlertBar />, mailbox, {
      accountAlerts: [
        { accountId: 'acc-1', code: 'oauth', when: 'fetch' },
        { accountId: 'acc-2', code: 'auth' },
      ],
    });
    expect(screen.getByRole('status').textContent).toContain('El buzón «Trabajo» dejó de entrar');
    expect(screen.getByRole('status').textContent).toContain('Al buscar correo · y 1 buzón más');
  });

  it('reconnects an OAuth account: disabled and spinning meanwhile, then "Permiso renovado"', async () => {
    const answer = deferred<{ ok: boolean; code: string }>();
    const reconnectAccount = vi.fn(() => answer.promise);
    renderViews(<AccountAlertBar />, mailbox, { accountAlerts: [{ accountId: 'acc-1', code: 'oauth' }], reconnectAccount });
    const button = screen.getByRole('button', { name: 'Volver a conectar' }) as HTMLButtonElement;
    fireEvent.click(button);
    expect(reconnectAccount).toHaveBeenCalledWith('acc-1');
    expect(button.disabled).toBe(true);
    expect(button.querySelector('.spin')).not.toBeNull();
    await act(async () => answer.resolve({ ok: true, code: 'ok' }));
    expect(button.disabled).toBe(false);
    expect(button.querySelector('.spin')).toBeNull();
    expect(lastToast()).toMatchObject({ tone: 'success', title: 'Permiso renovado', description: 'Trabajo' });
  });

  it.each([
    [{ ok: false, code: 'unavailable' }, 'Hace falta la aplicación de escritorio', undefined],
    [{ ok: false, code: 'oauth', detail: 'el proveedor dijo que no' }, 'No se pudo volver a conectar', 'el proveedor dijo que no'],
  ])('a failed reconnect keeps the alert and says why (%j)', async (result, title, description) => {
    const dismissAccountAlert = vi.fn();
    renderViews(<AccountAlertBar />, mailbox, {
      accountAlerts: [{ accountId: 'acc-1', code: 'scope' }],
      reconnectAccount: async () => result,
      dismissAccountAlert,
    });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Volver a conectar' })));
    expect(lastToast()).toMatchObject({ tone: 'error', title });
    expect(lastToast()!.description).toBe(description);
    expect(screen.getByRole('status')).toBeTruthy();
    expect(dismissAccountAlert).not.toHaveBeenCalled();
  });

  it('a password account opens the accounts settings; "Ahora no" dismisses', () => {
    const reconnectAccount = vi.fn();
    const dismissAccountAlert = vi.fn();
    const { store } = renderViews(<AccountAlertBar />, mailbox, {
      accountAlerts: [{ accountId: 'acc-2', code: 'auth' }],
      reconnectAccount,
      dismissAccountAlert,
    });
    fireEvent.click(screen.getByRole('button', { name: 'Arreglar en Ajustes' }));
    expect(store.calls).toEqual(['openSettings']);
    expect(reconnectAccount).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Ahora no' }));
    expect(dismissAccountAlert).toHaveBeenCalledWith('acc-2');
  });
});
