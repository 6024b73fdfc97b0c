import { account } from '../model/testkit';
import { accountFormOf, authOf, checkEntry, emailChange, failedChecks, oauthLabel, tidyAppPassword, withCheck } from './forms';
import { accountFormFor, applyPreset, keepAuthorization } from './providers';

const servers = {
  imap: { host: 'mx.casa.example', port: 993, security: 'tls' as const, username: 'yo' },
  smtp: { host: 'out.casa.example', port: 465, security: 'tls' as const, username: 'yo' },
};

describe('how an account signs in', () => {
  it.each([
    [{}, 'password', ''],
    [{ credentialRef: ' OAuth:google:a@gmail.com' }, 'oauth', 'OAuth'],
    [{ auth: 'oauth' as const, oauth: { provider: 'microsoft' as const, clientId: 'c' } }, 'oauth', 'Microsoft'],
  ])('%j signs in with %s and is labelled %j', (over, auth, label) => {
    const a = account('a', over);
    expect(authOf(a)).toBe(auth);
    expect(oauthLabel(a)).toBe(label);
  });
});

describe('accountFormOf', () => {
  it('opens a saved POP3 account with its servers and no secret', () => {
    const form = accountFormOf(
      account('a', {
        email: 'yo@casa.example',
        name: 'Casa',
        fromName: 'Yo',
        provider: 'pop3',
        servers: { ...servers, pop3: { host: 'pop.casa.example', port: 995, security: 'tls', username: '' } },
      }),
    );
    expect(form).toMatchObject({
      name: 'Casa',
      fromName: 'Yo',
      receipt: 'pop3',
      preset: 'custom',
      auth: 'password',
      password: '',
      authorized: false,
      imap: servers.imap,
      pop3: { host: 'pop.casa.example' },
    });
  });

  it('opens an OAuth account as granted, with its client but without its secret', () => {
    const form = accountFormOf(
      account('o', {
        email: 'ana@outlook.com',
        auth: 'oauth',
        servers,
        oauth: { provider: 'microsoft', clientId: 'cid' },
        credentialRef: 'oauth:microsoft:ana@outlook.com',
      }),
    );
    expect([form.preset, form.auth, form.clientId, form.clientSecret, form.tenant, form.authorized]).toEqual(['outlook', 'oauth', 'cid', '', 'common', true]);
  });

  it('fills servers a local account lacks from the custom preset', () => {
    const form = accountFormOf(account('l', { email: 'yo@gmail.com', provider: 'local' }));
    expect([form.preset, form.imap.host, form.smtp.port]).toEqual(['custom', 'imap.gmail.com', 587]);
  });
});

describe('emailChange', () => {
  it('derives preset, servers and auth again from a new address', () => {
    const form = accountFormFor('yo@casa.example');
    const patch = emailChange(form, 'ana@gmail.com', false);
    expect(patch).toMatchObject({ email: 'ana@gmail.com', preset: 'gmail', auth: 'oauth', imap: { host: 'imap.gmail.com', username: 'ana@gmail.com' } });
  });

  it('keeping the servers changes only the user names', () => {
    const form = applyPreset(accountFormFor('yo@casa.example'), 'fastmail');
    const next = { ...form, ...emailChange(form, ' ana@gmail.com ', true) };
    expect([next.preset, next.imap.host, next.imap.username, next.smtp.username, next.pop3.username]).toEqual([
      'fastmail',
      'imap.fastmail.com',
      'ana@gmail.com',
      'ana@gmail.com',
      'ana@gmail.com',
    ]);
  });

  it('through keepAuthorization clears the grant of an OAuth form', () => {
    const form = { ...accountFormFor('ana@gmail.com'), authorized: true };
    expect(keepAuthorization(form, emailChange(form, 'otra@gmail.com', true)).authorized).toBe(false);
  });
});

describe('tidyAppPassword', () => {
  it('compacts a Gmail app password and leaves anything else as it is', () => {
    const gmail = { ...accountFormFor('ana@gmail.com'), auth: 'password' as const, password: 'ABCD efgh ijkl MNOP' };
    expect(tidyAppPassword(gmail).password).toBe('abcdefghijklmnop');
    const tidy = { ...gmail, password: 'abcdefghijklmnop' };
    expect(tidyAppPassword(tidy)).toBe(tidy);
    const other = { ...accountFormFor('yo@casa.example'), password: 'Con Espacios' };
    expect(tidyAppPassword(other)).toBe(other);
  });
});

describe('checks kept on the account', () => {
  it('replaces one protocol, stamps the time and drops an empty detail', () => {
    const before = { at: '2026-01-01T00:00:00.000Z', imap: { ok: true, code: 'ok' }, smtp: { ok: true, code: 'ok' } };
    const at = new Date('2026-03-18T10:30:00Z');
    expect(withCheck(before, 'smtp', checkEntry({ ok: false, code: 'auth', detail: '' }), at)).toEqual({
      at: '2026-03-18T10:30:00.000Z',
      imap: { ok: true, code: 'ok' },
      smtp: { ok: false, code: 'auth' },
    });
  });

  it('lists the failed checks of the receiving protocol and SMTP only', () => {
    const check = { at: 'x', imap: { ok: false, code: 'oauth' }, pop3: { ok: false, code: 'auth' }, smtp: { ok: true, code: 'ok' } };
    expect(failedChecks({ provider: 'imap', check })).toEqual([{ protocol: 'imap', outcome: { ok: false, code: 'oauth' } }]);
    expect(failedChecks({ provider: 'pop3', check }).map((f) => f.protocol)).toEqual(['pop3']);
    expect(failedChecks({ provider: 'imap' })).toEqual([]);
  });
});
