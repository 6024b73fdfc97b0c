// @vitest-environment jsdom
import { installScriptedShell, removeScriptedShell, type ShellReply } from '../../bridge/testing/scriptedShell';
import { translatorFor } from '../../i18n';
import { message } from '../../model/testkit';
import { toastLog } from '../port';
import { exportEml, exportEmls } from './exportEml';

const t = translatorFor('es');

/** The shell answers the scripted commands and refuses the rest as unknown. */
function installShell(answers: Record<string, (args: Record<string, unknown>) => ShellReply>) {
  return installScriptedShell((cmd, args) => answers[cmd]?.(args) ?? { ok: false, error: `Command ${cmd} not found` });
}

afterEach(removeScriptedShell);

const withFiles = message('m1', {
  subject: ' Factura ',
  attachments: [
    { id: 'a1', name: 'f.pdf', mime: 'application/pdf', size: 3, kind: 'pdf' },
    { id: 'a2', name: 'g.txt', mime: 'text/plain', size: 3, kind: 'other', file: 'data:text/plain;base64,R0hJ' },
  ],
});

describe('export as .eml', () => {
  it('reads cached bytes, writes through the folder picker and toasts the path', async () => {
    const calls = installShell({
      attachment_cache_read: (a) => (a.id === 'a1' ? { ok: true, value: 'QUJD' } : { ok: false, error: 'missing' }),
      mail_export_eml_to: () => ({ ok: true, value: '/tmp/x/Factura.eml' }),
    });
    await exportEml(withFiles, t);
    const write = calls.find((c) => c.cmd === 'mail_export_eml_to')!;
    expect(write.args.name).toBe('Factura');
    expect(write.args.title).toBe('¿En qué carpeta exporto el correo?');
    const sent = write.args.message as { attachments: { name: string; dataBase64?: string }[] };
    expect(sent.attachments.map((a) => [a.name, a.dataBase64])).toEqual([
      ['f.pdf', 'QUJD'],
      ['g.txt', 'R0hJ'],
    ]);
    expect(calls.filter((c) => c.cmd === 'attachment_cache_read').map((c) => c.args.id)).toEqual(['a1']);
    expect(toastLog.at(-1)).toMatchObject({ tone: 'success', title: 'Correo exportado', description: '/tmp/x/Factura.eml' });
  });

  it.each([
    ['a cancelled picker says nothing', { ok: true, value: null } as ShellReply, null],
    ['a failure says so', { ok: false, error: 'disco lleno' } as ShellReply, 'No se pudo exportar el correo'],
  ])('%s', async (_n, reply, title) => {
    installShell({ attachment_cache_read: () => ({ ok: false, error: 'missing' }), mail_export_emls_to: () => reply });
    const before = toastLog.length;
    await exportEmls([message('a'), message('b')], t);
    if (title === null) expect(toastLog.length).toBe(before);
    else expect(toastLog.at(-1)).toMatchObject({ tone: 'error', title });
  });

  it('several messages go in one call and the toast counts them', async () => {
    const calls = installShell({ mail_export_emls_to: (a) => ({ ok: true, value: `/tmp/${(a.messages as unknown[]).length}` }) });
    await exportEmls([message('a'), message('b'), message('c')], t);
    expect(calls.filter((c) => c.cmd === 'mail_export_emls_to')).toHaveLength(1);
    expect(toastLog.at(-1)).toMatchObject({ title: '3 correos exportados', description: '/tmp/3' });
  });
});
