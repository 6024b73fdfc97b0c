// @vitest-environment jsdom
import { installScriptedShell, removeScriptedShell, type ShellReply } from '../bridge/testing/scriptedShell';
import { account } from '../model/testkit';
import { accountFormFor, checkSavedAccount, probeForm } from './providers';
import { forgetSecret, memorySecret, storeSecret } from './secrets';

type Answers = Record<string, (args: Record<string, unknown>) => ShellReply>;
const shell = (answers: Answers) => installScriptedShell((cmd, args) => answers[cmd]?.(args) ?? { ok: false, error: `Command ${cmd} not found` });

afterEach(removeScriptedShell);

describe('storeSecret', () => {
  it('refuses an empty secret and keeps others in memory outside the shell', async () => {
    expect(await storeSecret('account:a@x.example', '')).toEqual({ ok: false, persisted: false, error: 'empty' });
    expect(await storeSecret('account:a@x.example', 'clave')).toEqual({ ok: true, persisted: false });
    expect(memorySecret('account:a@x.example')).toBe('clave');
    expect(await forgetSecret('account:a@x.example')).toBe(true);
    expect(memorySecret('account:a@x.example')).toBeUndefined();
  });

  it.each([
    [
      { ok: true, value: null },
      { ok: true, persisted: true },
    ],
    [
      { ok: false, error: 'no-native' },
      { ok: false, persisted: false, error: 'no-native' },
    ],
    [
      { ok: false, error: 'el llavero está cerrado' },
      { ok: false, persisted: false, error: 'el llavero está cerrado' },
    ],
    [
      { ok: false, error: '' },
      { ok: false, persisted: false, error: 'keychain' },
    ],
  ] as [ShellReply, unknown][])('in the shell, the keyring answering %j gives %j', async (reply, result) => {
    const calls = shell({ mail_credential_save: () => reply });
    expect(await storeSecret('account:a@x.example', 's3creta')).toEqual(result);
    expect(calls.map((c) => c.args)).toEqual([{ reference: 'account:a@x.example', secret: 's3creta' }]);
    expect(memorySecret('account:a@x.example')).toBeUndefined();
  });
});

describe('forgetSecret in the shell', () => {
  it('revokes an OAuth grant and takes its answer', async () => {
    const calls = shell({ mail_oauth_revoke: () => ({ ok: true, value: { ok: false } }) });
    expect(await forgetSecret('oauth:google:a@gmail.com')).toBe(false);
    expect(calls.map((c) => c.cmd)).toEqual(['mail_oauth_revoke']);
  });

  it('deletes the entry when the revocation cannot be asked, and for passwords', async () => {
    const calls = shell({ mail_credential_delete: () => ({ ok: true, value: null }) });
    expect(await forgetSecret('oauth:google:a@gmail.com')).toBe(true);
    expect(await forgetSecret('account:a@x.example')).toBe(true);
    expect(calls.map((c) => c.cmd)).toEqual(['mail_oauth_revoke', 'mail_credential_delete', 'mail_credential_delete']);
  });
});

describe('account tests in the shell', () => {
  it('tests a password form with the typed password and the trimmed host and user', async () => {
    const calls = shell({ mail_account_test: () => ({ ok: true, value: { ok: false, code: 'auth', detail: 'a2 NO' } }) });
    const form = { ...accountFormFor('ana@casa.example', 'Casa'), password: 'pw' };
    form.imap = { ...form.imap, host: ' imap.casa.example ', username: '  ' };
    expect(await probeForm(form, 'imap')).toEqual({ protocol: 'imap', ok: false, key: 'account.test.auth', code: 'auth', detail: 'a2 NO' });
    expect(calls[0].args).toEqual({
      protocol: 'imap',
      server: { host: 'imap.casa.example', port: 993, security: 'tls' },
      username: 'ana@casa.example',
      password: 'pw',
    });
  });

  it('tests a password form without a typed password with the one kept for its address', async () => {
    const calls = shell({ mail_account_check: () => ({ ok: true, value: { ok: true, code: 'ok', detail: null } }) });
    const form = accountFormFor(' Ana@Casa.example ', 'Casa');
    expect(await probeForm(form, 'imap')).toMatchObject({ ok: true, code: 'ok' });
    expect(calls.map((c) => [c.cmd, c.args.reference])).toEqual([['mail_account_check', 'account:ana@casa.example']]);
    expect(await probeForm({ ...form, email: ' ' }, 'imap')).toBeNull();
    expect(calls).toHaveLength(1);
  });

  it('checks an OAuth form by its reference, and not at all without an address', async () => {
    const calls = shell({ mail_account_check: () => ({ ok: true, value: { ok: true, code: 'ok', detail: 'SMTP · hola' } }) });
    const form = accountFormFor('Ana@Gmail.com');
    expect(await probeForm(form, 'smtp')).toMatchObject({ ok: true, key: 'account.test.ok', detail: 'SMTP · hola' });
    expect(calls[0].args.reference).toBe('oauth:google:ana@gmail.com');
    expect(await probeForm({ ...form, email: '' }, 'smtp')).toBeNull();
    expect(calls).toHaveLength(1);
  });

  it('checks a saved account by its stored reference, an unknown code reading as protocol', async () => {
    const calls = shell({ mail_account_check: () => ({ ok: true, value: { ok: false, code: 'weird', detail: null } }) });
    const saved = account('a', {
      email: 'Ana@X.example',
      servers: {
        imap: { host: 'imap.x.example', port: 993, security: 'tls', username: '' },
        smtp: { host: 'smtp.x.example', port: 465, security: 'tls', username: '' },
      },
    });
    expect(await checkSavedAccount(saved, 'imap')).toEqual({ protocol: 'imap', ok: false, key: 'account.test.protocol', code: 'weird' });
    expect(calls[0].args.reference).toBe('account:ana@x.example');
  });
});
