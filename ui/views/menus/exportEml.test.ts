// @vitest-environment jsdom
import { installScriptedShell, removeScriptedShell, type ShellReply } from '../../bridge/testing/scriptedShell';
import { translatorFor } from '../../i18n';
import { account, message } from '../../model/testkit';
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

  it('fetches bytes missing from the cache from the server, and names the files it had to leave out', async () => {
    const imap = account('acc-1', {
      servers: {
        imap: { host: '127.0.0.1', port: 1143, security: 'none', username: 'ana' },
        smtp: { host: '127.0.0.1', port: 1025, security: 'none', username: 'ana' },
      },
    });
    const copy = { folder: 'INBOX', uid: 42, uidValidity: 7 };
    const letter = message('imap:acc-1:INBOX:7:42', {
      subject: 'Planos',
      remote: copy,
      attachments: [
        { id: 'imap:acc-1:INBOX:7:42-att-1', name: 'plano.pdf', mime: 'application/pdf', size: 3, kind: 'pdf' },
        { id: 'imap:acc-1:INBOX:7:42-att-2', name: 'fotos.zip', mime: 'application/zip', size: 3, kind: 'archive' },
      ],
    });
    const calls = installShell({
      attachment_cache_read: () => ({ ok: false, error: 'No such file' }),
      attachment_cache_write: () => ({ ok: true, value: '/c/x' }),
      mail_imap_attachment: (a) =>
        a.index === 1
          ? { ok: true, value: { name: 'plano.pdf', mime: 'application/pdf', size: 3, dataBase64: 'UERG', cid: null } }
          : { ok: false, error: 'protocol: A5 NO no existe' },
      mail_export_eml_to: () => ({ ok: true, value: '/tmp/x/Planos.eml' }),
    });
    await exportEml(letter, t, [imap]);
    const fetched = calls.filter((c) => c.cmd === 'mail_imap_attachment').map((c) => [c.args.folder, c.args.uid, c.args.index]);
    expect(fetched).toEqual([
      ['INBOX', 42, 1],
      ['INBOX', 42, 2],
    ]);
    const sent = calls.find((c) => c.cmd === 'mail_export_eml_to')!.args.message as { attachments: { name: string; dataBase64?: string }[] };
    // A file whose bytes could not be had is left out of the message and named in the toast.
    expect(sent.attachments.map((a) => [a.name, a.dataBase64])).toEqual([['plano.pdf', 'UERG']]);
    expect(toastLog.at(-1)).toMatchObject({
      tone: 'warning',
      title: 'Correo exportado',
      description: 'Quedaron afuera: fotos.zip. Está en /tmp/x/Planos.eml',
    });
  });
});
