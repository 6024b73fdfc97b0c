import { RefreshCw } from 'lucide-react';
import { useState } from 'react';
import { shownDetail } from '../../accounts/outcomeDetail';
import { showToast } from '../../store/port';
import { useMail, useMailApi, useTexts } from '../../views/port';
import { cx } from '../../theme/colors';
import { alertLine, syncText, usesOAuth } from './texts';

const NO_ACCOUNTS: never[] = [];

export function AccountAlertBar() {
  const api = useMailApi();
  const { t } = useTexts();
  const alerts = useMail((s) => s.accountAlerts);
  const accounts = useMail((s) => s.mailbox?.accounts ?? NO_ACCOUNTS);
  const [reconnecting, setReconnecting] = useState(false);
  const shown = alertLine(alerts, accounts, t);
  if (!shown) return null;
  const first = alerts[0];
  const account = accounts.find((a) => a.id === first.accountId);
  const oauth = usesOAuth(account);
  const act = async () => {
    const s = api.getState();
    if (shown.actionKey === 'alert.retry') {
      s.retrySync();
      s.refreshInbox();
      return;
    }
    if (!account || !oauth || !s.reconnectAccount) {
      s.openSettings('accounts');
      return;
    }
    setReconnecting(true);
    try {
      const answer = await s.reconnectAccount(account.id);
      if (answer.ok) showToast({ tone: 'success', title: t('alert.reconnected'), description: account.name || account.email });
      else
        showToast({
          tone: 'error',
          title: t(answer.code === 'unavailable' ? 'alert.unavailable' : 'alert.failed'),
          ...(answer.detail ? { description: shownDetail(answer.detail, t) } : {}),
        });
    } catch (error) {
      showToast({ tone: 'error', title: t('alert.failed'), ...(typeof error === 'string' ? { description: error } : {}) });
    } finally {
      setReconnecting(false);
    }
  };
  return (
    <div className="alertbar" role="status" aria-label={t('alert.label')}>
      <span className="alertbar__line" title={first.detail ? shownDetail(first.detail, t) : undefined} data-alert-code={first.code}>
        {shown.line}
      </span>
      <button
        type="button"
        className="alertbar__action"
        data-alert-action
        disabled={reconnecting}
        aria-busy={reconnecting || undefined}
        onClick={() => void act()}
      >
        {oauth && <RefreshCw size={13} className={cx(reconnecting && 'spin')} />}
        {t(shown.actionKey)}
      </button>
      <button type="button" className="alertbar__dismiss" onClick={() => api.getState().dismissAccountAlert?.(first.accountId)}>
        {t('alert.dismiss')}
      </button>
    </div>
  );
}

export function SyncBand() {
  const { t } = useTexts();
  const progress = useMail((s) => s.syncProgress);
  if (!progress) return null;
  const { line, share, pulsing } = syncText(progress, t);
  return (
    <div className="syncband" role="status" aria-live="polite" aria-label={t('sync.label')}>
      <span className={cx('syncband__bar', pulsing && 'syncband__bar--pulse')} style={{ transform: `scaleX(${share})` }} />
      <span className="syncband__pill">{line}</span>
    </div>
  );
}
