// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { polyfillDom } from '../../components/renderViews';
import { I18nProvider, translatorFor } from '../../i18n';
import { buildBackup } from '../../data/backupFile';
import { writeBackup } from '../../data/backupCalls';
import { account, mailboxWith, message } from '../../model/testkit';
import { testEnv } from '../../store/testEnv';
import { toastLog } from '../../store/port';
import { SettingsStoreContext } from '../port';
import type { DataCalls } from './dataCalls';
import { DataSection } from './DataSection';
import { importOutcome, restoredToast } from './outcomes';

const t = translatorFor('es');

function fakeCalls(over: Partial<DataCalls> = {}): DataCalls {
  return {
    desktop: () => true,
    cacheRead: async () => null,
    cacheWrite: async () => true,
    cacheStats: async () => ({ files: 3, bytes: 2048 }),
    cacheClear: async () => null,
    cacheDir: async () => '/cache',
    openFolder: async () => true,
    exportWriteTo: async () => '/out/x.mbox',
    cancelWrite: async () => true,
    readPicked: async () => null,
    writeBackup: async () => ({ path: '/b/pelmora.json', counts: { messages: 0, accounts: 0, attachments: 0, cached: 0 }, fileName: 'pelmora.json' }),
    ...over,
  };
}

async function draw(calls: DataCalls, attachments = 1) {
  polyfillDom();
  const env = testEnv(
    mailboxWith(
      [
        message('a', {
          attachments: Array.from({ length: attachments }, (_, i) => ({
            id: `at${i + 1}`,
            name: 'a.pdf',
            size: 1,
            kind: 'pdf' as const,
            mime: 'application/pdf',
          })),
        }),
      ],
      { accounts: [account('acc-1')] },
    ),
  );
  await env.mail.getState().init();
  render(
    <I18nProvider language="es">
      <SettingsStoreContext.Provider value={env.mail}>
        <DataSection calls={calls} />
      </SettingsStoreContext.Provider>
    </I18nProvider>,
  );
  return env;
}

const restoreFrom = async () => {
  fireEvent.click(document.querySelector('[data-backup-restore]')!);
  await waitFor(() => expect(document.querySelector('[data-restore-confirm]')).not.toBeNull());
  await act(async () => fireEvent.click(document.querySelector('[data-restore-confirm]')!));
};

afterEach(() => {
  cleanup();
  toastLog.length = 0;
});

describe('the data section', () => {
  it('shows the cache statistics and refuses a newer backup by name, leaving the mailbox alone', async () => {
    const picked = { name: 'futuro.json', data: JSON.stringify({ format: 'pelmora.backup', version: 2, mailbox: {} }) };
    const env = await draw(fakeCalls({ readPicked: async () => picked }));
    await waitFor(() => expect(document.querySelector('[data-cache-stats]')!.textContent).toBe('3 · 2 KB'));
    const before = env.mail.getState().mailbox;
    await restoreFrom();
    await waitFor(() =>
      expect(toastLog.at(-1)).toMatchObject({ tone: 'error', title: 'Ese respaldo es de una versión más nueva de Pelmora', description: 'futuro.json' }),
    );
    expect(env.mail.getState().mailbox).toBe(before);
  });

  it('restores a good backup and counts what it put back', async () => {
    const backup = buildBackup(mailboxWith([message('r1'), message('r2')], { accounts: [account('acc-1')] }));
    const env = await draw(fakeCalls({ readPicked: async () => ({ name: 'b.json', data: JSON.stringify(backup) }) }));
    await restoreFrom();
    await waitFor(() => expect(toastLog.at(-1)).toMatchObject({ tone: 'success', title: 'Respaldo restaurado', description: '2 correos · 1 cuentas' }));
    expect(env.mail.getState().mailbox!.messages.map((m) => m.id)).toEqual(['r1', 'r2']);
  });

  it.each([
    [
      'the shell refusing a backup over its bound',
      'too-big: el respaldo pesa más que el tope de 256 MB, que es lo que se puede leer de una vez',
      'Ese respaldo pesa más que el tope de 256 MB, que es lo que se puede leer de una vez',
    ],
    ['any other failure of the read', 'stream did not contain valid UTF-8', 'No se pudo restaurar el respaldo'],
    ['a text that only looks like a code', 'constructor: x', 'No se pudo restaurar el respaldo'],
  ])('tells %s in its own words and leaves the mailbox alone', async (_, failure, title) => {
    const env = await draw(fakeCalls({ readPicked: () => Promise.reject(failure) }));
    const before = env.mail.getState().mailbox;
    await restoreFrom();
    await waitFor(() => expect(toastLog.at(-1)).toEqual({ id: expect.anything(), tone: 'error', title }));
    expect(env.mail.getState().mailbox).toBe(before);
  });

  it('writes nothing when the export is cancelled while the bytes are gathered', async () => {
    const exportWriteTo = vi.fn(async () => '/out/pelmora.mbox');
    let releaseSecond: () => void = () => {};
    const second = new Promise<void>((r) => (releaseSecond = r));
    await draw(fakeCalls({ exportWriteTo, cacheRead: async (id) => (id === 'at2' ? (await second, 'WFla') : 'QUJD') }), 2);
    fireEvent.click(document.querySelector('[data-mbox-export]')!);
    expect((document.querySelector('[data-eml-export]') as HTMLButtonElement).disabled).toBe(true);
    await waitFor(() => expect(document.querySelector('[data-export-progress]')?.textContent).toContain('Juntando los adjuntos: 1 de 2'));
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    await act(async () => releaseSecond());
    await waitFor(() => expect(toastLog.at(-1)).toMatchObject({ tone: 'info', title: 'Cancelado: no se escribió ningún archivo' }));
    expect(exportWriteTo).not.toHaveBeenCalled();
  });

  it('exports every message with its cached bytes', async () => {
    const exportWriteTo = vi.fn(async () => '/out/pelmora.mbox');
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    await draw(fakeCalls({ exportWriteTo, cacheRead: async () => (await gate, 'QUJD') }));
    fireEvent.click(document.querySelector('[data-eml-export]')!);
    await act(async () => release());
    await waitFor(() => expect(toastLog.at(-1)).toMatchObject({ tone: 'success', title: 'Un archivo por correo', description: '/out/pelmora.mbox' }));
    expect(exportWriteTo).toHaveBeenCalledWith(
      'eml',
      expect.stringMatching(/^pelmora-/),
      [expect.objectContaining({ attachments: [expect.objectContaining({ dataBase64: 'QUJD' })] })],
      '¿En qué carpeta exporto el correo?',
      expect.stringMatching(/^export-/),
    );
  });

  // A shell write that runs until its job is cancelled, then fails as the shell does.
  function writeUntilCancelled() {
    const cancelled = new Map<string, () => void>();
    const started: string[] = [];
    const cancelWrite = vi.fn(async (job: string) => cancelled.get(job)?.());
    const run = (job: string) =>
      new Promise<string>((_resolve, reject) => {
        started.push(job);
        cancelled.set(job, () => reject('cancelado'));
      });
    return { cancelWrite, run, started };
  }

  it.each([['mbox'], ['eml']] as const)('stops a %s export while the shell writes it, and says no file was written', async (format) => {
    const shell = writeUntilCancelled();
    const exportWriteTo = vi.fn((_f: string, _n: string, _m: unknown, _t: string, job: string) => shell.run(job));
    await draw(fakeCalls({ exportWriteTo, cancelWrite: shell.cancelWrite }), 0);
    fireEvent.click(document.querySelector(`[data-${format}-export]`)!);
    await waitFor(() => expect(document.querySelector('[data-export-progress]')?.textContent).toContain('Escribiendo el archivo…'));
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    await waitFor(() => expect(toastLog.at(-1)).toMatchObject({ tone: 'info', title: 'Cancelado: no se escribió ningún archivo' }));
    expect(shell.cancelWrite.mock.calls).toEqual([[shell.started[0]]]);
    expect(toastLog.map((x) => x.tone)).toEqual(['info']);
    expect((document.querySelector(`[data-${format}-export]`) as HTMLButtonElement).disabled).toBe(false);
  });

  it('stops a backup while the shell writes the file, under the job the write was given', async () => {
    const shell = writeUntilCancelled();
    const write = (_n: string, _d: string, _t?: string, job?: string) => shell.run(job ?? '');
    await draw(fakeCalls({ writeBackup: (mailbox, options) => writeBackup(mailbox, { ...options, write }), cancelWrite: shell.cancelWrite }), 0);
    fireEvent.click(document.querySelector('[data-backup-export]')!);
    await waitFor(() => expect(document.querySelector('[data-backup-progress]')?.textContent).toContain('Escribiendo el archivo…'));
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    await waitFor(() => expect(toastLog.at(-1)).toMatchObject({ tone: 'info', title: 'Cancelado: no se escribió ningún archivo' }));
    expect(shell.started).toEqual([expect.stringMatching(/^backup-/)]);
    expect(shell.cancelWrite.mock.calls).toEqual([[shell.started[0]]]);
    expect(toastLog).toHaveLength(1);
  });

  it('tells a failed backup apart from a cancelled folder dialog', async () => {
    await draw(fakeCalls({ writeBackup: async () => Promise.reject(new Error('disk full')) }));
    await act(async () => fireEvent.click(document.querySelector('[data-backup-export]')!));
    await waitFor(() => expect(toastLog.at(-1)).toMatchObject({ tone: 'error', title: 'No se pudo escribir el respaldo' }));
  });
});

describe('the import outcome', () => {
  const result = { added: 0, skipped: 0, files: 2, boxes: 0, problems: [] };
  it.each([
    [null, { tone: 'error', title: 'Sólo en la app de escritorio: acá no hay selector de archivos del sistema ni motor que los lea.' }],
    [{ ...result, files: 0 }, null],
    [
      { ...result, added: 5, skipped: 2, boxes: 1 },
      { tone: 'success', title: 'Importación lista', description: '5 correos entraron · 2 ya estaban · 1 caja nueva — Casa' },
    ],
    [
      { ...result, skipped: 4 },
      { tone: 'warning', title: 'No había nada nuevo', description: '0 correos entraron · 4 ya estaban — Casa' },
    ],
    [
      { ...result, added: 3, problems: [{ file: 'notas.txt', code: 'unknown-format', detail: 'notas.txt' }] },
      { tone: 'warning', title: 'Algunos archivos no se pudieron leer', description: 'notas.txt: no es un .mbox, ni un .eml, ni un .pst' },
    ],
  ])('%j gives %j', (input, toast) => {
    expect(importOutcome(input, 'Casa', { t, language: 'es' })).toEqual(toast);
  });

  it.each([
    ['es', '1.000 correos entraron · 12.345 ya estaban — Casa'],
    ['en', '1,000 messages came in · 12,345 were already there — Casa'],
  ] as const)('writes large counts with the thousands separated in %s', (language, description) => {
    const toast = importOutcome({ ...result, added: 1000, skipped: 12345 }, 'Casa', { t: translatorFor(language), language });
    expect(toast?.description).toBe(description);
  });

  it.each([
    ['es', '25.000 correos · 2 cuentas · 1.200 adjuntos en la caché'],
    ['en', '25,000 messages · 2 accounts · 1,200 attachments cached'],
  ] as const)('a restore also writes its counts with the thousands separated in %s', (language, description) => {
    expect(restoredToast({ messages: 25000, accounts: 2, cached: 1200 }, { t: translatorFor(language), language }).description).toBe(description);
  });
});
