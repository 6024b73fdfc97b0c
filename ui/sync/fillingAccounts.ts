// Whether a fetch is followed at once by another. A POP3 call downloads one batch and
// leaves the rest on the server; waiting the poll interval between batches would leave a
// big mailbox filling for half an hour, so its next batch is fetched straight away.
import type { Account } from '../model/types';

/** How one account's call in a fetch ended. */
export interface AccountFetchOutcome {
  accountId: string;
  /** Messages the server still holds for us after the call (POP3 batches; 0 otherwise). */
  remaining: number;
  failed: boolean;
}

/**
 * The accounts to fetch again at once: those whose call succeeded and left mail on the
 * server, while they are still in the window's mailbox and the window still watches. An
 * empty answer means the normal poll interval; a failed account waits for it with its alert.
 */
export function accountsToFetchAgain(outcomes: readonly AccountFetchOutcome[], accountsNow: readonly Pick<Account, 'id'>[], watching: boolean): string[] {
  if (!watching) return [];
  const present = new Set(accountsNow.map((a) => a.id));
  return outcomes.filter((o) => !o.failed && o.remaining > 0 && present.has(o.accountId)).map((o) => o.accountId);
}
