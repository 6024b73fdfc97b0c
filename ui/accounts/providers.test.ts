import { account } from '../model/testkit';
import {
  accountFormFor,
  accountFromForm,
  applyPreset,
  checkSavedAccount,
  clientSecretFor,
  defaultPort,
  emptyAccountForm,
  keepAuthorization,
  presetForEmail,
  probeForm,
  validateAccountForm,
  type AccountForm,
} from './providers';

const valid = (over: Partial<AccountForm> = {}): AccountForm => ({
  ...accountFormFor('ana@estudio.example', 'Estudio'),
  password: 'secreta',
  ...over,
});

describe('presets', () => {
  it('fills an Outlook address for OAuth with Microsoft and tenant "common", and no client', () => {
    const form = accountFormFor('ana@outlook.com');
    expect([form.preset, form.auth, form.tenant, form.clientId]).toEqual(['outlook', 'oauth', 'common', '']);
  });

  it('derives custom hosts from an unknown domain', () => {
    const form = accountFormFor('ana@estudio.example');
    expect([form.imap, form.smtp, form.pop3].map((s) => `${s.host}:${s.port}:${s.security}:${s.username}`)).toEqual([
      'imap.estudio.example:993:tls:ana@estudio.example',
      'smtp.estudio.example:587:starttls:ana@estudio.example',
      'pop.estudio.example:995:tls:ana@estudio.example',
    ]);
    expect(presetForEmail('nobody').id).toBe('custom');
    expect(emptyAccountForm().imap.host).toBe('');
  });

  it.each([
    ['none', 'smtp', 25],
    ['starttls', 'imap', 143],
    ['tls', 'smtp', 465],
    ['tls', 'pop3', 995],
    ['starttls', 'pop3', 110],
  ] as const)('default port of %s for %s is %i', (security, protocol, port) => {
    expect(defaultPort(security, protocol)).toBe(port);
  });

  it('clears the grant when the reference changes and keeps it for a new name', () => {
    const form = { ...accountFormFor('ana@gmail.com'), authorized: true };
    expect(keepAuthorization(form, { email: 'otra@gmail.com' })).toEqual({ email: 'otra@gmail.com', authorized: false });
    expect(keepAuthorization(form, { name: 'Nueva' })).toEqual({ name: 'Nueva' });
  });

  it('gives the built-in secret only to the built-in client and prefers a typed one', () => {
    expect(clientSecretFor('microsoft', 'any-id')).toBe('');
    expect(clientSecretFor('google', 'mine', '  typed  ')).toBe('typed');
  });
});

describe('validateAccountForm', () => {
  it('accepts a complete form', () => {
    expect(validateAccountForm(valid())).toEqual([]);
  });

  it.each([
    [{ name: '  ' }, [{ field: 'name', key: 'account.error.name' }]],
    [{ email: 'ana@estudio' }, [{ field: 'email', key: 'account.error.email' }]],
    [{ password: '' }, [{ field: 'password', key: 'account.error.password' }]],
    [{ imap: { host: 'imap .x.example', port: 993, security: 'tls' as const, username: '' } }, [{ field: 'imap.host', key: 'account.error.host' }]],
    [{ smtp: { host: 'smtp.x.example', port: 0, security: 'tls' as const, username: '' } }, [{ field: 'smtp.port', key: 'account.error.port' }]],
    [{ smtp: { host: 'smtp.x.example', port: 65536, security: 'tls' as const, username: '' } }, [{ field: 'smtp.port', key: 'account.error.port' }]],
  ])('reports %j', (patch, errors) => {
    expect(validateAccountForm(valid(patch))).toEqual(errors);
  });

  it('checks Gmail app passwords after compaction', () => {
    const gmail = { ...applyPreset(valid(), 'gmail'), auth: 'password' as const };
    expect(validateAccountForm({ ...gmail, password: 'ABCD efgh IJKL mnop' })).toEqual([]);
    expect(validateAccountForm({ ...gmail, password: 'abcdefghijklmno' })).toEqual([{ field: 'password', key: 'account.error.appPassword' }]);
  });

  it('asks an OAuth form for its client and grant unless the stored secret is kept', () => {
    const oauth = accountFormFor('ana@outlook.com', 'Outlook');
    expect(validateAccountForm(oauth).map((e) => e.field)).toEqual(['clientId', 'oauth']);
    expect(validateAccountForm({ ...oauth, clientId: 'id' }, { password: false })).toEqual([]);
  });
});

describe('accountFromForm', () => {
  it('leaves POP3 out without a host and uses the password reference', () => {
    const a = accountFromForm(valid({ pop3: { host: '  ', port: 995, security: 'tls', username: '' }, fromName: '' }), 'acc-2', '#123456');
    expect(a).toMatchObject({ id: 'acc-2', provider: 'imap', fromName: 'Estudio', credentialRef: 'account:ana@estudio.example' });
    expect(a.servers?.pop3).toBeUndefined();
  });

  it('builds an OAuth account with its provider and tenant', () => {
    const form = { ...accountFormFor('Ana@Outlook.com', 'O'), clientId: ' cid ', authorized: true };
    expect(accountFromForm(form, 'outlook', '#000')).toMatchObject({
      auth: 'oauth',
      oauth: { provider: 'microsoft', clientId: 'cid', tenant: 'common' },
      credentialRef: 'oauth:microsoft:ana@outlook.com',
    });
  });
});

describe('account tests outside the shell', () => {
  it('gives no outcome for a form and a plausibility check for a saved account with a remembered secret', async () => {
    expect(await probeForm(valid(), 'imap')).toBeNull();
    const saved = account('acc-1', {
      email: 'ana@x.example',
      servers: {
        imap: { host: 'imap.x.example', port: 993, security: 'tls', username: '' },
        smtp: { host: 'smtp.x.example', port: 465, security: 'tls', username: '' },
      },
    });
    expect(await checkSavedAccount(saved, 'imap', () => 'abc')).toEqual({
      protocol: 'imap',
      ok: false,
      key: 'account.test.auth',
      code: 'auth',
      detail: 'imap.x.example:993',
    });
    expect(await checkSavedAccount(saved, 'smtp', () => undefined)).toEqual({
      protocol: 'smtp',
      ok: false,
      key: 'account.test.credential',
      code: 'credential',
    });
    expect(await checkSavedAccount(saved, 'pop3')).toEqual({
      protocol: 'pop3',
      ok: false,
      key: 'account.test.noserver',
      code: 'config',
      detail: 'ana@x.example',
    });
  });
});
