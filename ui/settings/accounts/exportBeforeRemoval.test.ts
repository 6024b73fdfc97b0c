// @vitest-environment jsdom
import { installScriptedShell, removeScriptedShell, type ShellReply } from '../../bridge/testing/scriptedShell';
import { account, mailboxWith, message } from '../../model/testkit';
import { accountBackupText, exportAccountMail } from './exportBeforeRemoval';

afterEach(removeScriptedShell);

const now = new Date('2026-03-05T09:07:00');
const mailbox = mailboxWith(
  [
    message('m1', { accountId: 'acc-1', attachments: [{ id: 'a1', name: 'f.pdf', mime: 'application/pdf', size: 3, kind: 'pdf' }] }),
    message('m2', { accountId: 'acc-2' }),
  ],
  { accounts: [account('acc-1', { name: 'Casa Mía' }), account('acc-2')] },
);

const shell = (answers: Record<string, (args: Record<string, unknown>) => ShellReply>) =>
  installScriptedShell((cmd, args) => answers[cmd]?.(args) ?? { ok: false, error: `Command ${cmd} not found` });

describe('exportAccountMail in the shell', () => {
  it("writes only that account's mail as mbox into the app folder under the shown name's stem", async () => {
    const calls = shell({
      attachment_cache_read: () => ({ ok: true, value: 'QUJD' }),
      mail_export_write: () => ({ ok: true, value: '/x/pelmora-2026-03-05-0907-casa-m-a.mbox' }),
    });
    expect(await exportAccountMail(mailbox, 'acc-1', { where: 'app', title: 'T', now })).toEqual({
      status: 'done',
      path: '/x/pelmora-2026-03-05-0907-casa-m-a.mbox',
    });
    const write = calls.find((c) => c.cmd === 'mail_export_write')!;
    expect(write.args.name).toBe('pelmora-2026-03-05-0907-casa-m-a');
    expect(write.args.format).toBe('mbox');
    const messages = write.args.messages as { attachments: { dataBase64?: string }[] }[];
    expect(messages).toHaveLength(1);
    expect(messages[0].attachments[0].dataBase64).toBe('QUJD');
  });

  it.each([
    [{ ok: true, value: null } as ShellReply, { status: 'cancelled' }],
    [{ ok: false, error: 'disco lleno' } as ShellReply, { status: 'failed', error: 'disco lleno' }],
  ])('a folder question answering %j gives %j', async (reply, outcome) => {
    const calls = shell({ mail_export_write_to: () => reply });
    expect(await exportAccountMail(mailbox, 'acc-1', { where: 'pick', title: 'Dónde', now })).toEqual(outcome);
    expect(calls.find((c) => c.cmd === 'mail_export_write_to')?.args.title).toBe('Dónde');
  });
});

describe('exportAccountMail outside the shell', () => {
  it('downloads a backup of that account alone', async () => {
    const saved: [string, string][] = [];
    const outcome = await exportAccountMail(mailbox, 'acc-1', { where: 'app', title: '', now, download: (n, t) => saved.push([n, t]) });
    expect(outcome).toEqual({ status: 'done', path: 'pelmora-2026-03-05.json' });
    const backup = JSON.parse(saved[0][1]);
    expect([backup.format, backup.version, backup.counts]).toEqual(['pelmora.backup', 1, { messages: 1, accounts: 1, attachments: 1, cached: 0 }]);
    expect(backup.mailbox.messages.map((m: { id: string }) => m.id)).toEqual(['m1']);
    expect(accountBackupText(mailbox, 'acc-1', now).endsWith('}\n')).toBe(true);
  });
});
