import { useMail, useMailApi, useTexts } from '../../views/port';
import { cx } from '../../theme/colors';
import { alertLine, syncText } from './texts';

export function AccountAlertBar() {
  const api = useMailApi();
  const { t } = useTexts();
  const alerts = useMail((s) => s.accountAlerts);
  const accounts = useMail((s) => s.mailbox?.accounts ?? []);
  const shown = alertLine(alerts, accounts, t);
  if (!shown) return null;
  const first = alerts[0];
  const store = api.getState() as unknown as { dismissAccountAlert?(id: string): void };
  return (
    <div className="alertbar" role="status" aria-label={t('alert.label')}>
      <span className="alertbar__line">{shown.line}</span>
      <button type="button" className="alertbar__action" onClick={() => api.getState().openSettings('accounts')}>
        {t(shown.actionKey)}
      </button>
      <button type="button" className="alertbar__dismiss" onClick={() => store.dismissAccountAlert?.(first.accountId)}>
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
