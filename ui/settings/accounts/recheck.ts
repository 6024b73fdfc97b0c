// The toast after "test again": nothing to ask, the first failure, or all well.
import { detailLine } from '../../accounts/outcomeDetail';
import type { ProbeOutcome } from '../../accounts/providers';
import type { Translate } from '../../i18n';
import type { Account } from '../../model/types';

export interface RecheckToast {
  tone: 'success' | 'error';
  title: string;
  description?: string;
}

export function recheckToast(outcomes: readonly ProbeOutcome[], account: Pick<Account, 'email'>, t: Translate): RecheckToast {
  if (outcomes.length === 0) return { tone: 'error', title: t('account.test.unavailable') };
  const failed = outcomes.find((o) => !o.ok);
  if (failed) {
    return { tone: 'error', title: t(failed.key), description: `${failed.protocol.toUpperCase()} · ${detailLine(failed, t) || account.email}` };
  }
  return { tone: 'success', title: t('account.test.okAll'), description: account.email };
}
