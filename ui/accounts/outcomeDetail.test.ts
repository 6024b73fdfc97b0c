import { describe, expect, it } from 'vitest';
import { clearDetailKey, detailLine } from './outcomeDetail';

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
