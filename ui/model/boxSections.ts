// The boxes page's sections: one per account in account order, then the shared boxes.
import type { Account, Box, Mailbox } from './types';

export interface BoxSection {
  /** The owning account's id; the empty text for the shared section. */
  accountId: string;
  account: Account | null;
  boxes: Box[];
}

export function boxSections(mailbox: Pick<Mailbox, 'accounts' | 'boxes'>): BoxSection[] {
  const boxes = mailbox.boxes ?? [];
  const sections: BoxSection[] = mailbox.accounts.map((account) => ({
    accountId: account.id,
    account,
    boxes: boxes.filter((b) => b.accountId === account.id),
  }));
  const shared = boxes.filter((b) => !b.accountId);
  return shared.length ? [...sections, { accountId: '', account: null, boxes: shared }] : sections;
}
