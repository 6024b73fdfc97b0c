// What the removal dialog says and names: the account's kind, what goes with it, the
// export file's name and the toast once it is gone.
import type { Translate } from '../../i18n';
import { dropAccount } from '../../model/operations';
import type { Account, Mailbox } from '../../model/types';

export function removalIntroKey(account: Pick<Account, 'provider' | 'servers'>): string {
  if (account.provider === 'pop3') return 'account.removePop3';
  return account.servers ? 'account.removeImap' : 'account.removeLocal';
}

export const removalCounts = (mailbox: Mailbox, accountId: string) => dropAccount(mailbox, accountId).removed;

export function removalCountsLine(counts: { messages: number; events: number; signatures: number }, t: Translate): string {
  return `${t('account.removeWhat')}: ${[
    t(counts.messages === 1 ? 'account.removeMessagesOne' : 'account.removeMessages', { n: counts.messages }),
    t(counts.events === 1 ? 'account.removeEventsOne' : 'account.removeEvents', { n: counts.events }),
    t(counts.signatures === 1 ? 'account.removeSignaturesOne' : 'account.removeSignatures', { n: counts.signatures }),
  ].join(' · ')}`;
}

const two = (n: number) => String(n).padStart(2, '0');

/** "pelmora-" and the local date and time, the base of mail export files. */
export const exportBaseName = (date: Date) =>
  `pelmora-${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}-${two(date.getHours())}${two(date.getMinutes())}`;

export const accountSlug = (name: string) => name.toLowerCase().replace(/[^a-z0-9]+/g, '-');

/** The file name the dialog shows; the export command adds ".mbox" itself, so it gets the stem. */
export function removalExportName(now: Date, accountName: string): { shown: string; stem: string } {
  const stem = `${exportBaseName(now)}-${accountSlug(accountName)}`;
  return { shown: `${stem}.mbox`, stem };
}

export function removedDescription(result: { removed: { messages: number }; credentialForgotten: boolean }, name: string, t: Translate): string {
  return [
    t(result.removed.messages === 1 ? 'account.removeMessagesOne' : 'account.removeMessages', { n: result.removed.messages }),
    t('account.removedDetail', { name }),
    ...(result.credentialForgotten ? [] : [t('account.credentialLeft')]),
  ].join(' · ');
}
