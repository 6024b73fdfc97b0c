import { Check, X } from 'lucide-react';
import { protocolsToCheck, receiptOf, testResultKey } from '../../accounts/providers';
import { relativeTime } from '../../i18n';
import type { Account } from '../../model/types';
import { useTexts } from '../port';

/** An account's last check: per protocol, whether the server let it in, and when. */
export function AccountHealth({ account, now }: { account: Pick<Account, 'provider' | 'servers' | 'check'>; now?: number }) {
  const { t, language } = useTexts();
  if (!account.servers)
    return (
      <p className="acct-health acct-note" data-health="local">
        {t('account.checkLocal')}
      </p>
    );
  const check = account.check;
  if (!check)
    return (
      <p className="acct-health acct-note" data-health="never">
        {t('account.check.never')}
      </p>
    );
  const when = relativeTime(check.at, language, now);
  return (
    <ul className="acct-health" data-health="checked">
      {protocolsToCheck(receiptOf(account.provider)).map((protocol) => {
        const entry = check[protocol];
        if (!entry) return null;
        return (
          <li key={protocol} data-health-protocol={protocol} className={entry.ok ? 'acct-outcome--ok' : 'acct-outcome--bad'}>
            {entry.ok ? <Check size={13} aria-hidden="true" /> : <X size={13} aria-hidden="true" />}
            <span>{t(protocol === 'smtp' ? 'account.check.outgoing' : 'account.check.incoming')}</span>
            <span title={entry.detail}>{t(testResultKey(entry.ok, entry.code))}</span>
            <time dateTime={check.at}>{when}</time>
          </li>
        );
      })}
    </ul>
  );
}
