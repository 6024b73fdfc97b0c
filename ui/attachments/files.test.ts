import '../app/testStoreEnv';
import { account, message } from '../model/testkit';
import type { Account, Attachment } from '../model/types';
import { toastLog } from '../store/port';
import { createByteSource } from './bytes';
import { toastScanned } from './feedback';
import { openAttachment, revealAttachment, scanAttachmentFile, type FileShell, type Files } from './files';

const imapAccount: Account = account('acc-1', {
  servers: {
    imap: { host: '127.0.0.1', port: 1143, security: 'none', username: 'ana' },
    smtp: { host: '127.0.0.1', port: 1025, security: 'none', username: 'ana' },
  },
});
const serverMessage = message('imap:acc-1:INBOX:7:42', { remote: { folder: 'INBOX', uid: 42, uidValidity: 7 } });
const pdf: Attachment = { id: 'imap:acc-1:INBOX:7:42-att-1', name: 'informe.pdf', mime: 'application/pdf', size: 5, kind: 'pdf' };

/** A shell that records every call; the cache and the server hold what the test puts there. */
function fakeShell(over: Partial<FileShell> = {}) {
  const calls: string[] = [];
  const cache = new Map<string, string>();
  const shell: FileShell = {
    desktop: () => true,
    async cacheRead(id) {
      calls.push(`cache-read ${id}`);
      return cache.get(id) ?? null;
    },
    async cacheWrite(id, _name, data) {
      calls.push(`cache-write ${id}`);
      cache.set(id, data);
      return `/cache/${id}`;
    },
    async serverPart(args, folder, uid, index) {
      calls.push(`server ${args.server.host} ${folder} ${uid} ${index}`);
      await new Promise((r) => setTimeout(r, 5));
      return 'JVBERi0=';
    },
    async open(id) {
      calls.push(`open ${id}`);
      return true;
    },
    cacheDir: async () => '/cache',
    async openFolder(path) {
      calls.push(`folder ${path}`);
      return true;
    },
    saveAs: async () => '/home/ana/informe.pdf',
    download: () => calls.push('download'),
    async scan(name, data, remote, apiUrl) {
      calls.push(`scan ${name} ${data} ${remote} ${apiUrl}`);
      return { level: 'clean', engine: 'clamav' };
    },
    ...over,
  };
  const files: Files = { shell, bytes: createByteSource(shell) };
  return { files, calls, cache };
}

describe('attachment bytes', () => {
  it('opening a server attachment twice fetches it from the server once and caches it', async () => {
    const { files, calls } = fakeShell();
    expect(await openAttachment(pdf, serverMessage, imapAccount, files)).toBe('opened');
    expect(await openAttachment(pdf, serverMessage, imapAccount, files)).toBe('opened');
    expect(calls.filter((c) => c.startsWith('server'))).toEqual(['server 127.0.0.1 INBOX 42 1']);
    expect(calls.filter((c) => c.startsWith('cache-write'))).toEqual([`cache-write ${pdf.id}`]);
    expect(calls.filter((c) => c.startsWith('open'))).toHaveLength(2);
  });

  it('writes a cached file again when it went missing since, and says "kept" when nothing opens it', async () => {
    let opens = 0;
    const { files, calls } = fakeShell({
      async open(id) {
        calls.push(`open ${id}`);
        opens++;
        return opens !== 2;
      },
    });
    expect(await openAttachment(pdf, serverMessage, imapAccount, files)).toBe('opened');
    expect(await openAttachment(pdf, serverMessage, imapAccount, files)).toBe('opened');
    expect(calls.filter((c) => c.startsWith('cache-write') || c.startsWith('open'))).toEqual([
      `cache-write ${pdf.id}`,
      `open ${pdf.id}`,
      `open ${pdf.id}`,
      `cache-write ${pdf.id}`,
      `open ${pdf.id}`,
    ]);
    const never = fakeShell({ open: async () => false });
    expect(await openAttachment(pdf, serverMessage, imapAccount, never.files)).toBe('kept');
  });

  it('two callers at the same time share one request', async () => {
    const { files, calls } = fakeShell();
    const [a, b] = await Promise.all([
      files.bytes.fetchAttachmentBytes(pdf, serverMessage, imapAccount),
      files.bytes.fetchAttachmentBytes(pdf, serverMessage, imapAccount),
    ]);
    expect([a, b]).toEqual(['JVBERi0=', 'JVBERi0=']);
    expect(calls.filter((c) => c.startsWith('server'))).toHaveLength(1);
  });

  it('reads the cache before asking the server', async () => {
    const { files, calls, cache } = fakeShell();
    cache.set(pdf.id, 'Q0FDSEU=');
    expect(await files.bytes.fetchAttachmentBytes(pdf, serverMessage, imapAccount)).toBe('Q0FDSEU=');
    expect(calls.some((c) => c.startsWith('server'))).toBe(false);
  });

  it.each([
    ['a message without a server copy', message('m1'), imapAccount, pdf],
    ['an account without IMAP', serverMessage, account('acc-1', { provider: 'pop3' }), pdf],
    ['an id that names no part', serverMessage, imapAccount, { ...pdf, id: 'att-local' }],
  ])('gives none for %s', async (_what, m, acc, attachment) => {
    const { files, calls } = fakeShell();
    expect(await files.bytes.fetchAttachmentBytes(attachment, m, acc)).toBeNull();
    expect(calls.some((c) => c.startsWith('server'))).toBe(false);
  });

  it('a dangerous attachment is never fetched nor opened', async () => {
    const { files, calls } = fakeShell();
    const exe = { ...pdf, name: 'factura.pdf.exe ' };
    expect(await openAttachment(exe, serverMessage, imapAccount, files)).toBe('guarded');
    expect(calls).toEqual([]);
  });

  it('reveals the bytes it was given in the attachment folder', async () => {
    const { files, calls } = fakeShell();
    expect(await revealAttachment(pdf, 'JVBERi0=', files)).toEqual({ status: 'revealed', path: `/cache/${pdf.id}`, folder: '/cache' });
    expect(calls).toEqual([`cache-write ${pdf.id}`, 'folder /cache']);
    expect(await revealAttachment(pdf, null, files)).toEqual({ status: 'no-bytes' });
  });
});

describe('scanning an attachment', () => {
  const at = () => new Date('2026-03-18T10:30:00.000Z');

  it('fetches the bytes of a server attachment first and really scans them', async () => {
    const { files, calls } = fakeShell();
    const outcome = await scanAttachmentFile(pdf, serverMessage, imapAccount, { scanApiUrl: ' ' }, files, at);
    expect(outcome).toEqual({ status: 'scanned', verdict: { level: 'clean', engine: 'clamav', at: '2026-03-18T10:30:00.000Z' } });
    expect(calls.filter((c) => c.startsWith('server') || c.startsWith('scan'))).toEqual([
      'server 127.0.0.1 INBOX 42 1',
      'scan informe.pdf JVBERi0= false null',
    ]);
  });

  it('passes the online service when one is set', async () => {
    const { files, calls } = fakeShell();
    await scanAttachmentFile({ ...pdf, file: 'data:application/pdf;base64,QUJD' }, null, null, { scanApiUrl: ' https://x.test/{hash} ' }, files, at);
    expect(calls).toEqual(['scan informe.pdf QUJD true https://x.test/{hash}']);
  });

  it('names the real reason when the back end refuses', async () => {
    const { files } = fakeShell({
      scan: async () => {
        throw 'el adjunto pasa el tope de 32 MB y no se revisa a medias';
      },
    });
    const outcome = await scanAttachmentFile(pdf, serverMessage, imapAccount, { scanApiUrl: '' }, files, at);
    expect(outcome).toEqual({ status: 'failed', reason: 'el adjunto pasa el tope de 32 MB y no se revisa a medias' });
    toastScanned(outcome, (k) => k);
    expect(toastLog.at(-1)).toMatchObject({ title: 'security.scan.failed', description: 'el adjunto pasa el tope de 32 MB y no se revisa a medias' });
  });

  it('names the reason the server gave when the bytes could not be fetched', async () => {
    const { files, calls } = fakeShell({
      serverPart: async () => {
        throw new Error('auth: el servidor rechazó el usuario');
      },
    });
    const outcome = await scanAttachmentFile(pdf, serverMessage, imapAccount, { scanApiUrl: '' }, files, at);
    expect(outcome).toEqual({ status: 'no-bytes', reason: 'auth: el servidor rechazó el usuario' });
    expect(calls.some((c) => c.startsWith('scan'))).toBe(false);
    toastScanned(outcome, (k) => k);
    expect(toastLog.at(-1)).toMatchObject({ title: 'security.noBytes', description: 'auth: el servidor rechazó el usuario' });
  });

  it('says there are no bytes when neither the cache nor the server has them', async () => {
    const { files, calls } = fakeShell({ serverPart: async () => null });
    expect(await scanAttachmentFile(pdf, serverMessage, imapAccount, { scanApiUrl: '' }, files, at)).toEqual({ status: 'no-bytes' });
    expect(calls.some((c) => c.startsWith('scan'))).toBe(false);
  });

  it('does not report an undecided verdict as clean', () => {
    const t = (k: string, v?: Record<string, string | number>) => (v ? `${k} ${JSON.stringify(v)}` : k);
    toastScanned({ status: 'scanned', verdict: { level: 'unknown', engine: 'none', detail: 'clamd cerró sin contestar', at: '' } }, t);
    expect(toastLog.at(-1)).toMatchObject({
      tone: 'error',
      title: 'security.scan.failed',
      description: 'security.scan.unchecked {"detail":"clamd cerró sin contestar"}',
    });
    toastScanned({ status: 'scanned', verdict: { level: 'clean', engine: 'amsi', at: '' } }, t);
    expect(toastLog.at(-1)).toMatchObject({ tone: 'success', title: 'security.scan.clean', description: 'AMSI' });
  });
});
