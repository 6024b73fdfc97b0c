// A restored backup may point an account at another server while this computer still
// holds its secret: that secret must not travel to the new host, so it is asked again.
import type { Account } from '../model/types';

const hostsOf = (account: Account) =>
  [account.servers?.imap?.host, account.servers?.smtp?.host, account.servers?.pop3?.host].map((h) => (h ?? '').trim().toLowerCase()).join('\n');

/** The credential references whose restored account names other hosts than the account that holds it here. */
export function credentialsToAskAgain(current: readonly Account[], restored: readonly Account[], referenceOf: (account: Account) => string): string[] {
  const out = new Set<string>();
  for (const account of restored) {
    const reference = referenceOf(account);
    const holders = current.filter((a) => referenceOf(a) === reference);
    if (holders.some((holder) => hostsOf(holder) !== hostsOf(account))) out.add(reference);
  }
  return [...out];
}
