// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ShellWindow } from '../bridge/globals';
import { installScriptedShell, removeScriptedShell, type ShellReply } from '../bridge/testing/scriptedShell';
import { PgpKeysSection } from './PgpKeysSection';

const win = window as unknown as ShellWindow;

const t = (key: string) => key;
const ana = { fingerprint: 'F6219BE927DF9C26370522736F43DBA33CB1F0F1', keyId: '6F43DBA33CB1F0F1', user: 'Ana', addedAt: 0 };
const bo = { fingerprint: '3A0BD1D6EF1757B5D47797C2F226668F909621FB', keyId: 'F226668F909621FB', user: 'Bo', addedAt: 0 };

afterEach(() => {
  cleanup();
  removeScriptedShell();
});

describe('PgpKeysSection', () => {
  it('outside the shell only says where keys are imported', () => {
    render(<PgpKeysSection t={t} notify={() => {}} formatDate={() => 'd'} />);
    expect(screen.getByText('settings.pgpKeyDesktop')).toBeTruthy();
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('loads the list once, imports, replaces and forgets', async () => {
    const toasts: string[] = [];
    const posted = installScriptedShell((cmd, args) => {
      if (cmd === 'pgp_keys') return { ok: true, value: [ana, bo] };
      if (cmd === 'pgp_key_import') return args.armored === 'bad' ? { ok: false, error: 'la clave pública no se pudo leer: x' } : { ok: true, value: ana };
      if (cmd === 'pgp_key_forget') return { ok: false, error: 'no importa' };
      return { ok: false, error: 'unknown' };
    });
    render(<PgpKeysSection t={t} notify={(title) => toasts.push(title)} formatDate={() => '6/12/2025'} />);
    expect(await screen.findByText('Ana')).toBeTruthy();
    expect(screen.getByText('F621 9BE9 27DF 9C26 3705 2273 6F43 DBA3 3CB1 F0F1 · 6/12/2025')).toBeTruthy();
    expect(screen.getByText('3CB1F0F1')).toBeTruthy();

    const field = screen.getByRole('textbox');
    const add = screen.getByRole('button', { name: 'settings.pgpKeyAdd' }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    fireEvent.change(field, { target: { value: '  bad  ' } });
    expect(add.disabled).toBe(false);
    fireEvent.click(add);
    expect((await screen.findByRole('alert')).textContent).toBe('la clave pública no se pudo leer: x');
    expect((field as HTMLTextAreaElement).value).toBe('  bad  ');
    fireEvent.change(field, { target: { value: ' key ' } });
    expect(screen.queryByRole('alert')).toBeNull();

    fireEvent.click(add);
    await waitFor(() => expect(toasts).toEqual(['settings.pgpKeyAdded']));
    expect(posted.filter((p) => p.cmd === 'pgp_key_import').map((p) => p.args.armored)).toEqual(['bad', 'key']);
    expect((field as HTMLTextAreaElement).value).toBe('');
    expect(toasts).toEqual(['settings.pgpKeyAdded']);
    // The re-imported key moved to the end.
    expect(screen.getAllByRole('button', { name: /settings.pgpKeyRemove/ }).map((b) => b.getAttribute('aria-label'))).toEqual([
      'settings.pgpKeyRemove Bo',
      'settings.pgpKeyRemove Ana',
    ]);

    fireEvent.click(screen.getByRole('button', { name: 'settings.pgpKeyRemove Bo' }));
    await waitFor(() => expect(screen.queryByText('Bo')).toBeNull());
    expect(toasts).toEqual(['settings.pgpKeyAdded', 'settings.pgpKeyRemoved']);
    expect(posted.filter((p) => p.cmd === 'pgp_keys')).toHaveLength(1);
  });

  it('shows the empty row when the list cannot be read', async () => {
    let answer: (reply: ShellReply) => void = () => {};
    const pending = new Promise<ShellReply>((resolve) => {
      answer = resolve;
    });
    win.__PELMORA__ = { key: 'k', label: 'main' };
    win.webkit = { messageHandlers: { pelmora: { postMessage: async () => JSON.stringify(await pending) } } };
    render(<PgpKeysSection t={t} notify={() => {}} formatDate={() => 'd'} />);
    expect(screen.queryByText('settings.pgpKeyNone')).toBeNull();
    answer({ ok: false, error: 'la lista de claves del llavero está rota: x' });
    expect(await screen.findByText('settings.pgpKeyNone')).toBeTruthy();
  });
});
