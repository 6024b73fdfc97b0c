import { account } from '../model/testkit';
import { accountAlertOf, imapServerArgs, invokeMail, parseMailError, pop3ServerArgs, smtpServerArgs } from './mailCommands';

describe('parseMailError', () => {
  it.each([
    ['auth: El servidor rechazó la clave.', 'auth', 'El servidor rechazó la clave.'],
    ['timeout', 'timeout', ''],
    ['Timeout', 'unreachable', 'Timeout'],
    [': algo', 'unreachable', ': algo'],
    [`${'a'.repeat(22)}: x`, 'unreachable', `${'a'.repeat(22)}: x`],
    ['  tls :  mal certificado  ', 'tls', 'mal certificado'],
    ['x: y', 'unreachable', 'x: y'],
    ['', 'unreachable', ''],
  ])('%j → %s / %j', (text, code, detail) => {
    expect(parseMailError(text)).toEqual({ code, detail });
  });

  it('reads Error objects and makes alerts for alert codes only', () => {
    expect(parseMailError(new Error('oauth: vencido'))).toEqual({ code: 'oauth', detail: 'vencido' });
    const at = new Date('2026-03-18T10:00:00Z');
    expect(accountAlertOf('a', 'fetch', 'oauth: vencido', at)).toEqual({
      accountId: 'a',
      code: 'oauth',
      when: 'fetch',
      at: at.toISOString(),
      detail: 'vencido',
    });
    expect(accountAlertOf('a', 'fetch', 'scope', at)).toEqual({ accountId: 'a', code: 'scope', when: 'fetch', at: at.toISOString() });
    expect(accountAlertOf('a', 'send', 'timeout: lento', at)).toBeNull();
  });

  it.each([
    ['unreachable: Connection refused', 'fetch', 'unreachable'],
    ['timeout: el servidor no contestó en 15 s', 'fetch', 'timeout'],
    ['tls: wrong version number', 'fetch', 'tls'],
    ['unreachable: Connection refused', 'send', null],
    ['protocol: A3 NO', 'fetch', null],
  ])('an outage while fetching is an alert: %s (%s)', (text, when, code) => {
    const alert = accountAlertOf('a', when as 'fetch' | 'send', text, new Date('2026-03-18T10:00:00Z'));
    expect(alert?.code ?? null).toBe(code);
  });
});

describe('account addressing', () => {
  const server = (username = '') => ({ host: 'mail.example.test', port: 993, security: 'tls' as const, username });

  it('uses the e-mail when the user name is empty and the password reference when none is stored', () => {
    const a = account('acc-1', { email: 'Ana@Example.test', servers: { imap: server(), smtp: server('smtp-user') } });
    expect(imapServerArgs(a)).toEqual({
      server: { host: 'mail.example.test', port: 993, security: 'tls' },
      username: 'Ana@Example.test',
      reference: 'account:ana@example.test',
    });
    expect(smtpServerArgs(a)?.username).toBe('smtp-user');
    expect(imapServerArgs(account('x'))).toBeNull();
  });

  it('addresses POP3 only for POP3 accounts with a host', () => {
    const withPop = (provider: 'pop3' | 'imap', host: string) =>
      account('p', { provider, servers: { imap: server(), smtp: server(), pop3: { ...server(), host } } });
    expect(pop3ServerArgs(withPop('pop3', 'pop.example.test'))?.server.host).toBe('pop.example.test');
    expect(pop3ServerArgs(withPop('pop3', ''))).toBeNull();
    expect(pop3ServerArgs(withPop('imap', 'pop.example.test'))).toBeNull();
  });

  it('answers null outside the desktop shell without calling', async () => {
    expect(await invokeMail('mail_imap_folders', {})).toBeNull();
  });
});
