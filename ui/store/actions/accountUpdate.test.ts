// @vitest-environment jsdom
import { installScriptedShell, removeScriptedShell } from '../../bridge/testing/scriptedShell';
import { account, mailboxWith } from '../../model/testkit';
import { testEnv } from '../testEnv';

afterEach(removeScriptedShell);

const oauth = (email: string) => ({
  email,
  auth: 'oauth' as const,
  oauth: { provider: 'google' as const, clientId: 'cid' },
  credentialRef: `oauth:google:${email}`,
});

async function started(accounts = [account('acc-1', oauth('ana@gmail.com'))]) {
  const t = testEnv(mailboxWith([], { accounts }));
  await t.mail.getState().init();
  return t.mail;
}

describe('updateAccount with a new reference', () => {
  it('takes an OAuth account whose grant was given for its new address and revokes the old grant', async () => {
    const calls = installScriptedShell(() => ({ ok: true, value: { ok: true } }));
    const mail = await started();
    const moved = account('acc-1', oauth('otra@gmail.com'));
    expect(await mail.getState().updateAccount(moved, '', 'oauth:google:ana@gmail.com')).toEqual({ ok: true, persisted: true });
    expect(mail.getState().mailbox!.accounts[0].email).toBe('otra@gmail.com');
    expect(calls.map((c) => [c.cmd, c.args.reference])).toEqual([['mail_oauth_revoke', 'oauth:google:ana@gmail.com']]);
  });

  it('keeps an old grant another account still signs in with', async () => {
    const calls = installScriptedShell(() => ({ ok: true, value: { ok: true } }));
    const mail = await started([account('acc-1', oauth('ana@gmail.com')), account('acc-2', oauth('ana@gmail.com'))]);
    expect((await mail.getState().updateAccount(account('acc-1', oauth('otra@gmail.com')), '', 'oauth:google:ana@gmail.com')).ok).toBe(true);
    expect(calls).toEqual([]);
  });

  it('still refuses a password account whose address changed without a password', async () => {
    const mail = await started([account('acc-1', { email: 'yo@casa.example' })]);
    const before = mail.getState().mailbox;
    expect(await mail.getState().updateAccount(account('acc-1', { email: 'otro@casa.example' }), '', 'account:yo@casa.example')).toEqual({
      ok: false,
      persisted: false,
      error: 'credential',
    });
    expect(mail.getState().mailbox).toBe(before);
  });
});
