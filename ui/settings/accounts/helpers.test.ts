import { accountFormFor, type AccountForm } from '../../accounts/providers';
import { translatorFor } from '../../i18n';
import { account, mailboxWith, message } from '../../model/testkit';
import { takeAddRequest } from './addRequest';
import { detectPlan, editPlan, finishPlan } from './formPlans';
import { checkOfOutcomes, newAccountColor, newAccountId } from './newAccount';
import { recheckToast } from './recheck';
import { exportBaseName, removalCounts, removalCountsLine, removalExportName, removalIntroKey, removedDescription } from './removal';
import { secretErrorText } from './secretErrorText';
import { formErrorText, portFromText, securityPatch, withOutcome } from './serverFields';

const t = translatorFor('es');
const now = new Date('2026-03-05T09:07:00');
const servers = {
  imap: { host: 'imap.casa.example', port: 993, security: 'tls' as const, username: '' },
  smtp: { host: 'smtp.casa.example', port: 587, security: 'starttls' as const, username: '' },
};

describe('secretErrorText', () => {
  it.each([
    ['no-native', 'Hace falta la aplicación de escritorio'],
    ['empty', 'Falta la clave'],
    ['keychain', 'El llavero del sistema no contestó'],
    ['dbus cerrado', 'El llavero del sistema no contestó · dbus cerrado'],
    [undefined, 'No se pudo guardar el buzón'],
  ])('%s reads %j', (error, text) => {
    expect(secretErrorText(error, t)).toBe(text);
  });
});

describe('new accounts', () => {
  it('numbers after the existing accounts and skips a number still taken after a removal', () => {
    expect(newAccountId('gmail', [account('acc-1'), account('acc-2')])).toBe('gmail-3');
    expect(newAccountId('custom', [account('acc-1')])).toBe('acc-2');
    // acc-1 was removed: count + 1 would be acc-3 again
    expect(newAccountId('custom', [account('acc-2'), account('acc-3')])).toBe('acc-4');
    expect(newAccountId('custom', [account('acc-3'), account('acc-4'), account('acc-5')])).toBe('acc-6');
  });

  it('takes the colours in turn', () => {
    expect(newAccountColor([])).toBe('#b5322c');
    expect(newAccountColor([1, 2, 3, 4, 5, 6, 7])).toBe('#2c4fd6');
  });

  it('keeps the tested outcomes as the check, none without a test', () => {
    expect(checkOfOutcomes([], now)).toBeUndefined();
    expect(
      checkOfOutcomes(
        [
          { protocol: 'imap', ok: true, key: 'account.test.ok', code: 'ok', detail: 'IMAP · hola' },
          { protocol: 'smtp', ok: false, key: 'account.test.auth', code: 'auth' },
        ],
        now,
      ),
    ).toEqual({ at: now.toISOString(), imap: { ok: true, code: 'ok', detail: 'IMAP · hola' }, smtp: { ok: false, code: 'auth' } });
  });
});

describe('server fields', () => {
  it.each([
    ['99a3', 993],
    ['', 0],
    ['abc', 0],
    [' 5 87 ', 587],
    ['99999999999999999999', 0],
  ])('port %j reads %i', (text, port) => {
    expect(portFromText(text)).toBe(port);
  });

  it('a security choice brings its port along', () => {
    const form = accountFormFor('yo@casa.example');
    expect(securityPatch(form, 'smtp', 'none')).toEqual({ smtp: { ...form.smtp, security: 'none', port: 25 } });
    expect(securityPatch(form, 'imap', 'starttls').imap?.port).toBe(143);
  });

  it('replaces the outcome of the protocol tested again', () => {
    const imap = { protocol: 'imap' as const, ok: false, key: 'account.test.auth', code: 'auth' };
    const smtp = { protocol: 'smtp' as const, ok: true, key: 'account.test.ok', code: 'ok' };
    expect(withOutcome([imap, smtp], { ...imap, ok: true })).toEqual([{ ...imap, ok: true }, smtp]);
    expect(withOutcome([imap], smtp)).toEqual([imap, smtp]);
  });

  it('names the protocol or the provider in an error', () => {
    expect(formErrorText({ field: 'smtp.host', key: 'account.error.host' }, { preset: 'custom' }, t)).toBe('Falta el servidor de SMTP');
    expect(formErrorText({ field: 'password', key: 'account.error.appPassword' }, { preset: 'gmail' }, t)).toBe(
      'Para Gmail hace falta una contraseña de aplicación',
    );
  });
});

describe('removal texts', () => {
  it('tells the account kinds apart', () => {
    expect(removalIntroKey({ provider: 'pop3', servers })).toBe('account.removePop3');
    expect(removalIntroKey({ provider: 'imap', servers })).toBe('account.removeImap');
    expect(removalIntroKey({ provider: 'local' })).toBe('account.removeLocal');
  });

  it('names the export after the time and the account, handing the command the stem', () => {
    expect(exportBaseName(now)).toBe('pelmora-2026-03-05-0907');
    expect(removalExportName(now, 'Trabajo ÁCME 2')).toEqual({
      shown: 'pelmora-2026-03-05-0907-trabajo-cme-2.mbox',
      stem: 'pelmora-2026-03-05-0907-trabajo-cme-2',
    });
  });

  it('counts what goes and says what was left behind', () => {
    expect(removalCountsLine({ messages: 3, events: 0, signatures: 1 }, t)).toBe('Qué se va con el buzón: 3 correos · 0 eventos · 1 firma');
    expect(removalCountsLine({ messages: 1, events: 1, signatures: 2 }, t)).toBe('Qué se va con el buzón: 1 correo · 1 evento · 2 firmas');
    expect(removedDescription({ removed: { messages: 1 }, credentialForgotten: true }, 'Casa', t)).toBe('1 correo · «Casa» ya no está en Pelmora');
    expect(removedDescription({ removed: { messages: 3 }, credentialForgotten: false }, 'Casa', t)).toBe(
      '3 correos · «Casa» ya no está en Pelmora · La clave quedó en el llavero',
    );
    expect(removedDescription({ removed: { messages: 0 }, credentialForgotten: true }, 'Casa', t)).toBe('0 correos · «Casa» ya no está en Pelmora');
  });
});

describe('recheckToast', () => {
  const a = { email: 'yo@casa.example' };
  it('says when nothing could be asked, the first failure, or all well', () => {
    expect(recheckToast([], a, t)).toEqual({ tone: 'error', title: t('account.test.unavailable') });
    expect(
      recheckToast(
        [
          { protocol: 'imap', ok: true, key: 'account.test.ok', code: 'ok' },
          { protocol: 'smtp', ok: false, key: 'account.test.tls', code: 'tls' },
        ],
        a,
        t,
      ),
    ).toEqual({ tone: 'error', title: t('account.test.tls'), description: 'SMTP · yo@casa.example' });
    expect(recheckToast([{ protocol: 'pop3', ok: false, key: 'account.test.auth', code: 'auth', detail: 'PASS -ERR' }], a, t).description).toBe(
      'POP3 · PASS -ERR',
    );
    expect(recheckToast([{ protocol: 'imap', ok: true, key: 'account.test.ok', code: 'ok' }], a, t)).toEqual({
      tone: 'success',
      title: 'El buzón entró y salió',
      description: 'yo@casa.example',
    });
  });
});

describe('detectPlan', () => {
  const base = (over: Partial<AccountForm>) => ({ ...accountFormFor('yo@casa.example', 'Casa'), ...over });
  it.each([
    ['a custom form with a password', base({ password: 'pw' }), [], ['imap', 'smtp']],
    ['a POP3 form', base({ password: 'pw', receipt: 'pop3' }), [], ['pop3', 'smtp']],
    ['no password', base({}), [], []],
    ['a Gmail form even with a password', { ...accountFormFor('yo@gmail.com', 'G'), auth: 'password' as const, password: 'a b' }, [], []],
    ['no name, though the hosts are empty', base({ name: ' ', password: 'pw', imap: { ...servers.imap, host: '' } }), ['name'], []],
  ])('%s', (_, form, errorFields, probe) => {
    const plan = detectPlan(form);
    expect(plan.errors.map((e) => e.field)).toEqual(errorFields);
    expect(plan.probe).toEqual(probe);
  });
});

describe('finishPlan and editPlan', () => {
  it('builds a new account with a free id, the tidied app password and the tests as its check', () => {
    const form = { ...accountFormFor('yo@gmail.com', 'Gmail'), auth: 'password' as const, password: 'ABCD efgh ijkl mnop' };
    const plan = finishPlan(form, [account('gmail-2'), account('acc-1')], [{ protocol: 'imap', ok: true, key: 'account.test.ok', code: 'ok' }], now);
    if (!plan.ok) throw new Error('expected a plan');
    expect([plan.account.id, plan.account.color, plan.secret, plan.account.check?.imap?.ok]).toEqual(['gmail-3', '#187f74', 'abcdefghijklmnop', true]);
  });

  it('turns an authorized OAuth preset form into an OAuth account with no secret', () => {
    const form = { ...accountFormFor('yo@outlook.com', 'O'), auth: 'password' as const, clientId: 'cid', authorized: true };
    const plan = finishPlan(form, [], [], now);
    if (!plan.ok) throw new Error('expected a plan');
    expect([plan.account.auth, plan.account.credentialRef, plan.secret, plan.account.check]).toEqual([
      'oauth',
      'oauth:microsoft:yo@outlook.com',
      '',
      undefined,
    ]);
  });

  it('asks for the password again when the address of a password account changes', () => {
    const saved = account('acc-1', { email: 'yo@casa.example', servers, credentialRef: 'account:yo@casa.example', color: '#272c44' });
    const form = { ...accountFormFor('Yo@Casa.example ', 'Casa'), imap: servers.imap, smtp: servers.smtp };
    expect(editPlan(form, saved, [], now).ok).toBe(true);
    const moved = editPlan({ ...form, email: 'otro@casa.example' }, saved, [], now);
    expect(moved.ok ? [] : moved.errors).toEqual([{ field: 'password', key: 'account.error.passwordEmail' }]);
    const plan = editPlan({ ...form, email: 'otro@casa.example', password: 'nueva' }, saved, [], now);
    if (!plan.ok) throw new Error('expected a plan');
    expect([plan.account.id, plan.account.color, plan.previousReference, plan.account.credentialRef]).toEqual([
      'acc-1',
      '#272c44',
      'account:yo@casa.example',
      'account:otro@casa.example',
    ]);
  });

  it('asks an OAuth account moved to another address for a new grant, and takes it once given', () => {
    const saved = account('acc-1', {
      email: 'ana@gmail.com',
      servers,
      auth: 'oauth',
      oauth: { provider: 'google', clientId: 'cid' },
      credentialRef: 'oauth:google:ana@gmail.com',
    });
    const form = { ...accountFormFor('ana@gmail.com', 'G'), clientId: 'cid', authorized: true };
    expect(editPlan(form, saved, [], now).ok).toBe(true);
    const moved = { ...form, email: 'otra@gmail.com', authorized: false };
    const refused = editPlan(moved, saved, [], now);
    expect(refused.ok ? [] : refused.errors).toEqual([{ field: 'oauth', key: 'account.error.oauth' }]);
    const granted = editPlan({ ...moved, authorized: true }, saved, [], now);
    expect(granted.ok && [granted.account.credentialRef, granted.previousReference, granted.secret]).toEqual([
      'oauth:google:otra@gmail.com',
      'oauth:google:ana@gmail.com',
      '',
    ]);
  });

  it('merges new outcomes into the stored check and keeps it when nothing was tested', () => {
    const check = { at: '2026-01-01T00:00:00.000Z', imap: { ok: true, code: 'ok' }, smtp: { ok: false, code: 'auth' } };
    const saved = account('acc-1', { email: 'yo@casa.example', servers, check });
    const form = { ...accountFormFor('yo@casa.example', 'Casa'), imap: servers.imap, smtp: servers.smtp };
    const kept = editPlan(form, saved, [], now);
    expect(kept.ok && kept.account.check).toEqual(check);
    const merged = editPlan(form, saved, [{ protocol: 'smtp', ok: true, key: 'account.test.ok', code: 'ok' }], now);
    expect(merged.ok && merged.account.check).toEqual({ at: now.toISOString(), imap: { ok: true, code: 'ok' }, smtp: { ok: true, code: 'ok' } });
  });
});

describe('removalCounts', () => {
  it('counts the messages of that account only', () => {
    const mailbox = mailboxWith([message('m1'), message('m2', { accountId: 'other' })], { accounts: [account('acc-1'), account('other')] });
    expect(removalCounts(mailbox, 'acc-1')).toMatchObject({ messages: 1, events: 0 });
  });
});

describe('takeAddRequest', () => {
  it('answers each growth of the counter once per store, also one made before the section appeared', () => {
    const store = {};
    const other = {};
    expect(takeAddRequest(store, 0)).toBe(false);
    expect(takeAddRequest(store, 1)).toBe(true);
    // the section drawn again sees the same count
    expect(takeAddRequest(store, 1)).toBe(false);
    expect(takeAddRequest(store, 2)).toBe(true);
    expect(takeAddRequest(other, 2)).toBe(true);
  });
});
