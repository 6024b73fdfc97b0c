import { describe, expect, it } from 'vitest';
import { lookupText } from '../i18n/lookup';
import { connectOutcome } from '../settings/accounts/oauthConnect';
import { clearDetailKey, detailLine, shownDetail } from './outcomeDetail';

describe('the clear text of a test detail', () => {
  it.each([
    ['unreachable: imap.nowhere.test: Name or service not known', 'account.detail.unknownHost'],
    ['Temporary failure in name resolution', 'account.detail.unknownHost'],
    ['Connection refused', 'account.detail.refused'],
    ['Network is unreachable', 'account.detail.noNetwork'],
    ['error:0A00010B:SSL routines::wrong version number', 'account.detail.otherSecurity'],
    ['certificate verify failed: self-signed certificate', 'account.detail.certificate'],
    ['falta la clave', 'account.detail.noPassword'],
    ['NO [AUTHENTICATIONFAILED] Authentication failed.', null],
  ])('%s', (detail, key) => {
    expect(clearDetailKey({ ok: false, detail })).toBe(key);
  });

  it('says nothing more for a success (the greeting stays behind) and keeps an unknown failure as it is', () => {
    const t = (key: string) => `<${key}>`;
    expect(detailLine({ ok: true, detail: '* OK [CAPABILITY IMAP4rev1 SASL-IR LOGIN-REFERRALS] Dovecot ready.' }, t)).toBe('');
    expect(detailLine({ ok: false, detail: 'Connection refused' }, t)).toBe('<account.detail.refused>');
    expect(detailLine({ ok: false, detail: 'A3 NO [ALERT] cuenta bloqueada' }, t)).toBe('A3 NO [ALERT] cuenta bloqueada');
    expect(detailLine({ ok: false }, t)).toBe('');
  });
});

describe('a back end detail inside a page text', () => {
  const en = (key: string) => lookupText('en', key);
  it.each([
    ['config: falta la clave', 'The mailbox’s password is missing.'],
    ['falta la clave', 'The mailbox’s password is missing.'],
    ['A3 NO [ALERT] cuenta bloqueada', 'A3 NO [ALERT] cuenta bloqueada'],
  ])('%s', (detail, shown) => {
    expect(shownDetail(detail, en)).toBe(shown);
  });

  it('speaks English in a refused OAuth grant', () => {
    const outcome = connectOutcome({ email: 'ana@example.test' }, { ok: false, code: 'config', detail: 'falta la clave' }, en);
    expect(outcome).toEqual({ granted: false, message: `${en('account.test.config')} · The mailbox’s password is missing.` });
  });
});
