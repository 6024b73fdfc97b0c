// What a new account is called and coloured, and the check its form's tests leave on it.
import type { ProbeOutcome } from '../../accounts/providers';
import { checkEntry, withCheck } from '../../accounts/forms';
import type { Account, AccountCheck } from '../../model/types';
import { accountColors } from '../../theme/colors';

/**
 * The preset's id ("acc" for a custom form) and the number after the existing accounts; once
 * an account was removed that number can be taken, so the first free one from there on.
 */
export function newAccountId(presetId: string, accounts: readonly Pick<Account, 'id'>[]): string {
  const prefix = presetId === 'custom' ? 'acc' : presetId;
  const taken = new Set(accounts.map((a) => a.id));
  let n = accounts.length + 1;
  while (taken.has(`${prefix}-${n}`)) n++;
  return `${prefix}-${n}`;
}

export const newAccountColor = (accounts: readonly unknown[]) => accountColors[accounts.length % accountColors.length];

/** The outcomes gathered while the form was filled in, stamped now; none without a test. */
export function checkOfOutcomes(outcomes: readonly ProbeOutcome[], now: Date, base?: AccountCheck): AccountCheck | undefined {
  if (outcomes.length === 0) return base;
  return outcomes.reduce<AccountCheck | undefined>((check, o) => withCheck(check, o.protocol, checkEntry(o), now), base);
}
