// Which checks of an account failed, for the health badge of its tab.
import type { Account, CheckEntry } from '../../model/types';

const KNOWN_CODES = new Set(['auth', 'unreachable', 'timeout', 'tls', 'protocol', 'config', 'credential', 'oauth', 'scope']);

export function testResultKey(code: string, ok: boolean): string {
  if (ok) return 'account.test.ok';
  return `account.test.${KNOWN_CODES.has(code) ? code : 'protocol'}`;
}

/** The receiving protocol, then SMTP: each whose last check exists and failed. */
export function failedChecks(account: Pick<Account, 'provider' | 'check'>): { protocol: 'imap' | 'pop3' | 'smtp'; outcome: CheckEntry }[] {
  const check = account.check;
  if (!check) return [];
  const receiving = account.provider === 'pop3' ? 'pop3' : 'imap';
  const out: { protocol: 'imap' | 'pop3' | 'smtp'; outcome: CheckEntry }[] = [];
  for (const protocol of [receiving, 'smtp'] as const) {
    const outcome = check[protocol];
    if (outcome && !outcome.ok) out.push({ protocol, outcome });
  }
  return out;
}
