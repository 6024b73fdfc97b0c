import { Pencil, RefreshCw, Trash2 } from 'lucide-react';
import { failedChecks, oauthLabel, usesOAuth } from '../../accounts/forms';
import { Button, initials } from '../../components/controls';
import type { Account } from '../../model/types';
import { useSettings, useTexts } from '../port';
import { AccountHealth } from './AccountHealth';

export interface AccountRowActions {
  use(account: Account): void;
  recheck(account: Account): void;
  edit(account: Account): void;
  remove(account: Account): void;
}

/** One account in the list with what can be done to it. */
export function AccountRow({ account, active, checking, actions }: { account: Account; active: boolean; checking: boolean; actions: AccountRowActions }) {
  const { t } = useTexts();
  const unread = useSettings((s) => s.mailbox?.messages.reduce((n, m) => (m.accountId === account.id && m.unread ? n + 1 : n), 0) ?? 0);
  const needsGrant = failedChecks(account).some((f) => f.outcome.code === 'oauth');
  return (
    <li className="acct-item" data-account-row={account.id}>
      <span className="acct-item__avatar" style={{ background: account.color }} aria-hidden="true">
        {initials(account.name || account.email)}
      </span>
      <div className="acct-item__body">
        <div className="acct-item__title">
          <strong>{account.name}</strong>
          <span className="acct-item__email">{account.email}</span>
          {active && <span className="acct-badge acct-badge--ok">{t('settings.accountActive')}</span>}
          {usesOAuth(account) && <span className="acct-badge">{`${t('account.auth.oauth')} · ${oauthLabel(account)}`}</span>}
          {unread > 0 && <span className="acct-badge">{t('box.unread', { n: unread })}</span>}
        </div>
        <AccountHealth account={account} />
        <p className="acct-note">{t('settings.accountWritesAs', { name: account.fromName || account.name })}</p>
      </div>
      <div className="acct-item__actions">
        {!active && (
          <Button size="sm" variant="ghost" onClick={() => actions.use(account)}>
            {t('settings.accountUse')}
          </Button>
        )}
        {needsGrant && (
          <Button size="sm" variant="outline" onClick={() => actions.edit(account)}>
            {t('account.oauth.reconnect')}
          </Button>
        )}
        {account.servers && (
          <Button size="sm" variant="ghost" disabled={checking} onClick={() => actions.recheck(account)} data-account-recheck>
            <RefreshCw size={14} /> {t('account.recheck')}
          </Button>
        )}
        <Button size="icon-sm" variant="ghost" aria-label={t('account.edit')} onClick={() => actions.edit(account)} data-account-edit>
          <Pencil size={14} />
        </Button>
        <Button size="icon-sm" variant="ghost" aria-label={t('account.remove')} onClick={() => actions.remove(account)} data-account-remove-open>
          <Trash2 size={14} />
        </Button>
      </div>
    </li>
  );
}
