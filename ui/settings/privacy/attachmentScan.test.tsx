// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { engineLine } from '../../attachments/scanSettings';
import { installScriptedShell, removeScriptedShell, type ShellReply } from '../../bridge/testing/scriptedShell';
import { polyfillDom } from '../../components/renderViews';
import { I18nProvider, translatorFor } from '../../i18n';
import { mailboxWith } from '../../model/testkit';
import { toastLog } from '../../store/port';
import { testEnv } from '../../store/testEnv';
import { SettingsStoreContext } from '../port';
import { AttachmentScanGroup } from './AttachmentScanGroup';

const t = translatorFor('es');

afterEach(() => {
  cleanup();
  removeScriptedShell();
});

describe('the local engine line', () => {
  it.each([
    [null, false, 'Los motores viven en el escritorio: acá no hay ninguno.'],
    [{ amsi: true, clamav: true }, false, 'Los motores viven en el escritorio: acá no hay ninguno.'],
    [null, true, 'Sin motor local: los adjuntos quedan sin revisar y se dice así'],
    [{ amsi: false, clamav: false }, true, 'Sin motor local: los adjuntos quedan sin revisar y se dice así'],
    [{ amsi: false, clamav: true }, true, 'ClamAV escuchando en 127.0.0.1:3310'],
    [{ amsi: true, clamav: false }, true, 'AMSI, el que Windows ya tiene'],
    [{ amsi: true, clamav: true }, true, 'AMSI, el que Windows ya tiene · ClamAV escuchando en 127.0.0.1:3310'],
  ])('%j in the shell %s reads %s', (engines, desktop, text) => {
    expect(engineLine(engines, desktop, t)).toBe(text);
  });
});

async function draw() {
  polyfillDom();
  const env = testEnv(mailboxWith([]));
  await env.mail.getState().init();
  render(
    <I18nProvider language="es">
      <SettingsStoreContext.Provider value={env.mail}>
        <AttachmentScanGroup />
      </SettingsStoreContext.Provider>
    </I18nProvider>,
  );
  return env;
}

describe('the attachment scanning group', () => {
  it('outside the shell switches scanning, keeps the address trimmed and cannot take a key', async () => {
    const env = await draw();
    expect(screen.getByText('Los motores viven en el escritorio: acá no hay ninguno.')).toBeTruthy();
    fireEvent.click(screen.getByRole('switch', { name: 'Escanear antes de guardar' }));
    expect(env.mail.getState().mailbox?.settings.scanAttachments).toBe(true);
    fireEvent.change(screen.getByLabelText('Dirección de la API'), { target: { value: '  https://x.example/{hash} ' } });
    expect(env.mail.getState().mailbox?.settings.scanApiUrl).toBe('https://x.example/{hash}');
    expect((screen.getByLabelText('Clave de la API') as HTMLInputElement).disabled).toBe(true);
  });

  it('in the shell asks the engines and the key once, saves a trimmed key, tells a refusal and forgets it', async () => {
    let stored = false;
    const calls = installScriptedShell((cmd, args): ShellReply => {
      if (cmd === 'scan_engines') return { ok: true, value: { amsi: false, clamav: true } };
      if (cmd === 'scan_api_key_has') return { ok: true, value: stored };
      if (cmd === 'scan_api_key_save') {
        if (args.secret === 'no') return { ok: false, error: 'El llavero rechazó la credencial: cerrado' };
        stored = true;
        return { ok: true, value: null };
      }
      if (cmd === 'scan_api_key_delete') {
        stored = false;
        return { ok: true, value: null };
      }
      return { ok: false, error: 'unknown' };
    });
    await draw();
    expect(await screen.findByText('ClamAV escuchando en 127.0.0.1:3310')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Borrar clave' })).toBeNull();

    const field = screen.getByLabelText('Clave de la API') as HTMLInputElement;
    const save = screen.getByRole('button', { name: 'Guardar clave' }) as HTMLButtonElement;
    fireEvent.change(field, { target: { value: 'no' } });
    fireEvent.click(save);
    await waitFor(() => expect(toastLog.at(-1)?.description).toBe('El llavero rechazó la credencial: cerrado'));
    expect(toastLog.at(-1)?.title).toBe('No se pudo revisar');
    expect(field.value).toBe('no');

    fireEvent.change(field, { target: { value: '  k-123 ' } });
    fireEvent.click(save);
    await waitFor(() => expect(toastLog.at(-1)?.title).toBe('Guardada en el llavero del sistema'));
    expect(field.value).toBe('');
    expect(calls.filter((c) => c.cmd === 'scan_api_key_save').map((c) => c.args.secret)).toEqual(['no', 'k-123']);

    fireEvent.click(await screen.findByRole('button', { name: 'Borrar clave' }));
    await waitFor(() => expect(toastLog.at(-1)?.title).toBe('Clave borrada'));
    expect(stored).toBe(false);
    expect(screen.queryByRole('button', { name: 'Borrar clave' })).toBeNull();
    expect(calls.filter((c) => c.cmd === 'scan_engines' || c.cmd === 'scan_api_key_has')).toHaveLength(2);
  });
});
