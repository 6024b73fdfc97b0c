// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { installScriptedShell, removeScriptedShell, type ShellReply } from '../../bridge/testing/scriptedShell';
import { polyfillDom } from '../../components/renderViews';
import { FakeTransport } from '../../demo/fakeTransport';
import { I18nProvider } from '../../i18n';
import { normalizeMailbox } from '../../model/mailbox';
import { account, mailboxWith, message } from '../../model/testkit';
import type { Account, Mailbox } from '../../model/types';
import { testEnv } from '../../store/testEnv';
import { toastLog } from '../../store/port';
import { SettingsStoreContext, type SettingsStoreApi } from '../port';
import { AccountHealth } from './AccountHealth';
import { AccountEditForm } from './AccountEditForm';
import { AccountsSection } from './AccountsSection';
import { AddAccountWizard } from './AddAccountWizard';
import { OAuthConnectPanel } from './OAuthConnectPanel';
import { accountFormFor } from '../../accounts/providers';

const servers = {
  imap: { host: 'imap.casa.example', port: 993, security: 'tls' as const, username: '' },
  smtp: { host: 'smtp.casa.example', port: 587, security: 'starttls' as const, username: '' },
};
const home = account('acc-1', { name: 'Casa', email: 'yo@casa.example', servers, credentialRef: 'account:yo@casa.example' });

/** A real window store over the demonstration server, which answers account tests. */
async function started(mailbox: Mailbox) {
  const transport = new FakeTransport({ storage: null, seed: () => normalizeMailbox(mailbox) });
  const t = testEnv(mailbox, { transport });
  await t.mail.getState().init();
  return t.mail;
}

function draw(ui: ReactElement, store: SettingsStoreApi, language = 'es') {
  polyfillDom();
  return render(
    <I18nProvider language={language}>
      <SettingsStoreContext.Provider value={store}>{ui}</SettingsStoreContext.Provider>
    </I18nProvider>,
  );
}

/** The wizard for ana@estudio.example past its first step, the store's account tests answered by `probe` when given. */
async function wizardPastFirstStep(probe?: (form: { password: string }, protocol: 'imap' | 'smtp') => Promise<unknown>) {
  const mail = await started(mailboxWith([], { accounts: [] }));
  if (probe) mail.setState({ probeAccount: probe } as never);
  const done = vi.fn();
  draw(<AddAccountWizard accounts={[]} done={done} cancel={() => {}} />, mail);
  type('Correo', 'ana@estudio.example');
  type('Nombre del buzón', 'Estudio');
  type('Nombre del remitente', 'Ana Paz');
  click('Detectar el proveedor');
  await screen.findByText('Es de Personalizado');
  return { mail, done };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));
const pressedPreset = () => document.querySelector('[data-preset][aria-pressed="true"]')?.getAttribute('data-preset');

afterEach(() => {
  cleanup();
  removeScriptedShell();
});

describe('AddAccountWizard', () => {
  it('follows the address to its preset until a chip is chosen by hand', async () => {
    const mail = await started(mailboxWith([], { accounts: [] }));
    draw(<AddAccountWizard accounts={[]} done={() => {}} cancel={() => {}} />, mail);
    expect(field('Correo').placeholder).toBe('nombre@ejemplo.com');
    type('Correo', 'ana@gmail.com');
    expect(pressedPreset()).toBe('gmail');
    expect(screen.getByRole('tab', { name: 'Con permiso del proveedor' }).getAttribute('aria-selected')).toBe('true');
    fireEvent.click(document.querySelector('[data-preset="fastmail"]')!);
    type('Correo', 'ana@outlook.com');
    expect(pressedPreset()).toBe('fastmail');
  });

  it('stays on the first step without a name, then tests both servers and adds the account with its check', async () => {
    const mail = await started(mailboxWith([], { accounts: [home, account('acc-3')] }));
    const done = vi.fn();
    draw(<AddAccountWizard accounts={mail.getState().mailbox!.accounts} done={done} cancel={() => {}} />, mail);
    type('Correo', 'ana@estudio.example');
    type('Clave', 'secreta');
    click('Detectar el proveedor');
    expect(await screen.findByText('Falta el nombre del buzón')).toBeTruthy();
    expect(document.querySelector('[data-wizard-step="1"]')).not.toBeNull();
    type('Nombre del buzón', 'Estudio');
    click('Detectar el proveedor');
    // the mailbox's name is not the sender's: that one is asked for
    expect(await screen.findByText('Falta tu nombre como remitente')).toBeTruthy();
    type('Nombre del remitente', 'Ana Paz');
    click('Detectar el proveedor');
    await screen.findByText('Es de Personalizado');
    const outcomes = document.querySelector('[data-outcomes]') as HTMLElement;
    expect(within(outcomes).getAllByText('Contestó el servidor')).toHaveLength(2);
    // every character but the digits goes
    const port = document.querySelector('[data-field="smtp.port"] input') as HTMLInputElement;
    fireEvent.change(port, { target: { value: '5x8;7' } });
    expect(port.value).toBe('587');
    click('Seguir');
    click('Terminar');
    await waitFor(() => expect(done).toHaveBeenCalled());
    const added = mail.getState().mailbox!.accounts.at(-1)!;
    // acc-3 is taken: the next free number after the two accounts
    expect([added.id, added.provider, added.credentialRef, added.check?.imap?.ok, added.check?.smtp?.ok, added.fromName]).toEqual([
      'acc-4',
      'imap',
      'account:ana@estudio.example',
      true,
      true,
      'Ana Paz',
    ]);
  });

  it('an emptied port reads 0 and is refused when testing', async () => {
    const { mail } = await wizardPastFirstStep();
    const port = document.querySelector('[data-field="imap.port"] input') as HTMLInputElement;
    fireEvent.change(port, { target: { value: 'abc' } });
    expect(port.value).toBe('');
    click('Seguir');
    type('Clave', 'secreta');
    click('Terminar');
    expect(await screen.findByText('El puerto tiene que ser un número entre 1 y 65535')).toBeTruthy();
    expect(mail.getState().mailbox!.accounts).toHaveLength(0);
  });
});

describe('AccountEditForm', () => {
  it('shows the saved address and name, and will not save the account without a name', async () => {
    const mail = await started(mailboxWith([], { accounts: [home] }));
    const done = vi.fn();
    draw(<AccountEditForm accounts={[home]} account={home} done={done} />, mail);
    expect(field('Correo').value).toBe('yo@casa.example');
    expect(field('Correo').placeholder).toBe('');
    expect(field('Nombre del buzón').value).toBe('Casa');
    type('Nombre del buzón', '');
    await act(async () => fireEvent.click(document.querySelector('[data-account-save]')!));
    expect(screen.getByText('Falta el nombre del buzón')).toBeTruthy();
    expect(done).not.toHaveBeenCalled();
  });
});

describe('AccountsSection', () => {
  it('opens the wizard when the add request grows, and only then', async () => {
    const mail = await started(mailboxWith([], { accounts: [home] }));
    draw(<AccountsSection />, mail);
    expect(document.querySelector('[data-add-account-wizard]')).toBeNull();
    act(() => (mail.getState() as unknown as { requestAddAccount(): void }).requestAddAccount());
    expect(await screen.findByRole('dialog', { name: 'Agregar un buzón' })).toBeTruthy();
  });

  it.each([
    ['the first mailbox goes to the mail page', [] as Account[], 'mail'],
    ['a further mailbox stays in the settings', [home], 'settings'],
  ])('%s once its wizard finishes', async (_, accounts, page) => {
    const mail = await started(mailboxWith([], { accounts }));
    draw(<AccountsSection />, mail);
    act(() => (mail.getState() as unknown as { requestAddAccount(): void }).requestAddAccount());
    await screen.findByRole('dialog', { name: 'Agregar un buzón' });
    type('Correo', 'ana@estudio.example');
    type('Nombre del buzón', 'Estudio');
    type('Nombre del remitente', 'Ana Paz');
    click('Detectar el proveedor');
    await screen.findByText('Es de Personalizado');
    click('Seguir');
    type('Clave', 'secreta');
    click('Terminar');
    await waitFor(() => expect(mail.getState().mailbox!.accounts).toHaveLength(accounts.length + 1));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Agregar un buzón' })).toBeNull());
    expect((mail.getState() as unknown as { page: string }).page).toBe(page);
  });

  it('refuses a changed address without a new password and keeps the account', async () => {
    const mail = await started(mailboxWith([], { accounts: [home] }));
    draw(<AccountsSection />, mail);
    fireEvent.click(screen.getByRole('button', { name: 'Editar el buzón' }));
    const dialog = await screen.findByRole('dialog');
    type('Correo', 'otro@casa.example');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    expect(await within(dialog).findByText('Escribí el correo y la clave')).toBeTruthy();
    expect(mail.getState().mailbox!.accounts[0].email).toBe('yo@casa.example');
  });

  it('tests a saved account again and says what failed', async () => {
    const mail = await started(mailboxWith([], { accounts: [home] }));
    draw(<AccountsSection />, mail);
    fireEvent.click(screen.getByRole('button', { name: /Probar otra vez/ }));
    // no secret is remembered in this page for it
    await waitFor(() => expect(toastLog.at(-1)).toMatchObject({ tone: 'error', title: 'No hay clave guardada en esta sesión: escribila al editar el buzón.' }));
    expect(mail.getState().mailbox!.accounts[0].check?.imap).toEqual({ ok: false, code: 'credential' });
  });
});

describe('AccountRemoveDialog', () => {
  const answers = (exportReply: ShellReply) =>
    installScriptedShell((cmd) => {
      if (cmd === 'mail_export_write_to') return exportReply;
      if (cmd === 'mail_export_dir_path') return { ok: true, value: '/datos/exports' };
      if (cmd === 'mail_credential_delete') return { ok: true, value: null };
      return { ok: false, error: `Command ${cmd} not found` };
    });

  async function openRemoval(mailbox: Mailbox) {
    const mail = await started(mailbox);
    draw(<AccountsSection />, mail);
    fireEvent.click(screen.getByRole('button', { name: 'Quitar el buzón' }));
    return { mail, dialog: await screen.findByRole('dialog') };
  }

  it('keeps the account when the export folder question is cancelled', async () => {
    const calls = answers({ ok: true, value: null });
    const { mail, dialog } = await openRemoval(mailboxWith([message('m1', { accountId: 'acc-1' })], { accounts: [home] }));
    expect(within(dialog).getByText('Qué se va con el buzón: 1 correo · 0 eventos · 0 firmas')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Elegir otra carpeta' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Exportar y quitar' }));
    await waitFor(() => expect(calls.some((c) => c.cmd === 'mail_export_write_to')).toBe(true));
    await waitFor(() => expect((within(dialog).getByRole('button', { name: 'Exportar y quitar' }) as HTMLButtonElement).disabled).toBe(false));
    expect(mail.getState().mailbox!.accounts.map((a: Account) => a.id)).toEqual(['acc-1']);
    expect(calls.some((c) => c.cmd === 'mail_credential_delete')).toBe(false);
  });

  it('removes at once with "Quitar igual" and says what went', async () => {
    answers({ ok: true, value: null });
    const { mail, dialog } = await openRemoval(mailboxWith([message('m1', { accountId: 'acc-1' })], { accounts: [home] }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Quitar igual' }));
    await waitFor(() => expect(mail.getState().mailbox!.accounts).toEqual([]));
    expect(toastLog.at(-1)).toMatchObject({ tone: 'success', title: 'Buzón quitado', description: '1 correo · «Casa» ya no está en Pelmora' });
  });
});

describe('AccountHealth', () => {
  const store = { getState: () => ({}), getInitialState: () => ({}), subscribe: () => () => {} } as unknown as SettingsStoreApi;
  it.each([
    [{ provider: 'local' as const }, 'Este buzón vive en el equipo: no hay nada que probar'],
    [{ provider: 'imap' as const, servers }, 'Nunca se probó'],
  ])('%j reads %j', (a, text) => {
    draw(<AccountHealth account={a} />, store);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('lists the receiving protocol and SMTP with their outcome and when', () => {
    const check = {
      at: '2026-03-18T10:00:00.000Z',
      imap: { ok: true, code: 'ok' },
      pop3: { ok: false, code: 'auth' },
      smtp: { ok: false, code: 'odd', detail: 'x' },
    };
    draw(<AccountHealth account={{ provider: 'imap', servers, check }} now={Date.parse('2026-03-18T12:00:00Z')} />, store, 'en');
    const rows = [...document.querySelectorAll('[data-health-protocol]')].map((li) => li.getAttribute('data-health-protocol'));
    expect(rows).toEqual(['imap', 'smtp']);
    expect(document.querySelector('[data-health-protocol="smtp"]')!.textContent).toContain('2h ago');
    expect(screen.getByTitle('x').textContent).toBe('The server answered something that makes no sense');
  });
});

describe('OAuthConnectPanel', () => {
  const store = { getState: () => ({}), getInitialState: () => ({}), subscribe: () => () => {} } as unknown as SettingsStoreApi;
  const form = { ...accountFormFor('Ana@outlook.com', 'O'), clientId: 'cid' };

  it.each([
    ['no shell', null, 'El permiso necesita la aplicación de escritorio', false],
    ['another account', { ok: true, value: { ok: true, email: 'otra@outlook.com' } }, 'El permiso es de otra@outlook.com, no de esta cuenta', false],
    [
      'a refusal',
      { ok: true, value: { ok: false, code: 'scope', detail: 'sin IMAP' } },
      'El permiso se concedió sin el acceso al correo: volvé a conectar y dejá tildado el permiso del buzón. · sin IMAP',
      false,
    ],
    ['the grant', { ok: true, value: { ok: true, email: 'ana@outlook.com' } }, 'Conectado', true],
  ] as [string, ShellReply | null, string, boolean][])('%s', async (_, reply, text, granted) => {
    const calls = reply ? installScriptedShell(() => reply) : [];
    const change = vi.fn();
    draw(<OAuthConnectPanel form={form} provider="microsoft" problems={[]} change={change} />, store);
    click('Conectar con Microsoft');
    expect(await screen.findByText(text)).toBeTruthy();
    expect(change.mock.calls).toEqual(granted ? [[{ authorized: true }]] : []);
    if (reply) expect(calls[0].args).toMatchObject({ email: 'Ana@outlook.com', provider: 'microsoft', clientId: 'cid', tenant: 'common', language: 'es' });
  });

  it('asks for an address first and clears the grant when the client changes', async () => {
    const change = vi.fn();
    draw(<OAuthConnectPanel form={{ ...form, email: 'ana', authorized: true }} provider="microsoft" problems={[]} change={change} />, store);
    expect(screen.getByText('Permiso concedido')).toBeTruthy();
    click('Volver a conectar');
    expect(await screen.findByText('Primero escribí el correo')).toBeTruthy();
    type('Identificador de la aplicación', 'otro');
    expect(change).toHaveBeenCalledWith({ clientId: 'otro', authorized: false });
  });
});

describe('the wizard after failed tests', () => {
  it('ends on a step that says what failed, tests a new password again, and saves only on a second press', async () => {
    const answers = new Map<string, boolean>([
      ['mala', false],
      ['buena', true],
    ]);
    const { mail, done } = await wizardPastFirstStep(async (form, protocol) => {
      const ok = answers.get(form.password) ?? false;
      return ok
        ? { protocol, ok, key: 'account.test.ok', code: 'ok', detail: '* OK [CAPABILITY IMAP4rev1] Dovecot ready.' }
        : { protocol, ok, key: 'account.test.auth', code: 'auth', detail: 'NO [AUTHENTICATIONFAILED] Authentication failed.' };
    });
    click('Seguir');
    type('Clave', 'mala');
    click('Terminar');
    expect(await screen.findByText(/Las pruebas fallaron/)).toBeTruthy();
    expect(screen.queryByText('El buzón ya puede entrar y salir')).toBeNull();
    expect(screen.getByText('Revisá lo que falló')).toBeTruthy();
    expect(within(document.querySelector('[data-outcomes]') as HTMLElement).getAllByText('El servidor rechazó las credenciales')).toHaveLength(2);
    expect(done).not.toHaveBeenCalled();

    // Another password is tested again, and a good one is saved at once; its greeting is not shown.
    type('Clave', 'buena');
    expect(screen.queryByText(/Las pruebas fallaron/)).toBeNull();
    click('Terminar');
    await waitFor(() => expect(done).toHaveBeenCalled());
    expect(screen.queryByText(/CAPABILITY/)).toBeNull();
    expect(mail.getState().mailbox!.accounts[0]).toMatchObject({ fromName: 'Ana Paz', name: 'Estudio', check: { imap: { ok: true }, smtp: { ok: true } } });
  });

  it('forgets the failed test of a server mended since, and tests it again at the finish', async () => {
    const mail = await started(mailboxWith([], { accounts: [] }));
    const asked: string[] = [];
    mail.setState({
      probeAccount: async (form: { imap: { host: string }; smtp: { host: string } }, protocol: 'imap' | 'smtp') => {
        const host = form[protocol].host;
        asked.push(`${protocol} ${host}`);
        return host === '127.0.0.1'
          ? { protocol, ok: true, key: 'account.test.ok', code: 'ok', detail: '' }
          : { protocol, ok: false, key: 'account.test.unreachable', code: 'unreachable', detail: `${host}: Name or service not known` };
      },
    } as never);
    const done = vi.fn();
    draw(<AddAccountWizard accounts={[]} done={done} cancel={() => {}} />, mail);
    type('Correo', 'ana@estudio.example');
    type('Nombre del buzón', 'Estudio');
    type('Nombre del remitente', 'Ana Paz');
    type('Clave', 'secreta');
    click('Detectar el proveedor');
    await screen.findByText('Es de Personalizado');
    const unreachable = 'No existe un servidor con ese nombre: revisá cómo está escrito.';
    expect(screen.getAllByText(unreachable)).toHaveLength(2);

    // The incoming server mended: its failure goes, the outgoing one's stays until that one is mended too.
    fireEvent.change(document.querySelector('[data-field="imap.host"] input')!, { target: { value: '127.0.0.1' } });
    expect(screen.getAllByText(unreachable)).toHaveLength(1);
    expect(document.querySelector('[data-outcome="imap"]')).toBeNull();
    fireEvent.change(document.querySelector('[data-field="smtp.host"] input')!, { target: { value: '127.0.0.1' } });
    expect(screen.queryByText(unreachable)).toBeNull();

    click('Seguir');
    click('Terminar');
    await waitFor(() => expect(done).toHaveBeenCalled());
    expect(asked.slice(-2)).toEqual(['imap 127.0.0.1', 'smtp 127.0.0.1']);
    expect(mail.getState().mailbox!.accounts[0].check).toMatchObject({ imap: { ok: true }, smtp: { ok: true } });
  });

  it('saves a failed account when asked a second time', async () => {
    const { mail, done } = await wizardPastFirstStep(async (_, protocol) => ({
      protocol,
      ok: false,
      key: 'account.test.unreachable',
      code: 'unreachable',
      detail: 'imap.estudio.example: Name or service not known',
    }));
    click('Seguir');
    type('Clave', 'cualquiera');
    click('Terminar');
    await screen.findByText(/Las pruebas fallaron/);
    // The system's words become a clear text; they stay behind it.
    expect(screen.getAllByText('No existe un servidor con ese nombre: revisá cómo está escrito.')).toHaveLength(2);
    click('Guardar igual');
    await waitFor(() => expect(done).toHaveBeenCalled());
    expect(mail.getState().mailbox!.accounts[0].check?.imap).toMatchObject({ ok: false, code: 'unreachable' });
  });
});
