// Settings › Welcome › Updates: the running and published versions, the state of the updater
// and its two switches.
import { useEffect } from 'react';
import { Button, Switch } from '../components/controls';
import { useI18n } from '../i18n';
import { SettingsGroup, SettingsRow } from '../settings/frame/layout';
import { mailStore, useMailStore } from '../store/port';
import { UpdateProgress } from './UpdateProgress';
import { updateStore, useUpdates } from './updateStore';
import './updates.css';

function UpdateStatus() {
  const { t } = useI18n();
  const s = useUpdates((u) => u);
  const releaseNotes = useMailStore((m) => (m.mailbox?.settings as { releaseNotes?: unknown } | undefined)?.releaseNotes);
  const releaseVersion = useMailStore((m) => (m.mailbox?.settings as { releaseVersion?: unknown } | undefined)?.releaseVersion);
  switch (s.phase) {
    case 'checking':
      return <p>{t('settings.updatesChecking')}</p>;
    case 'available':
      return (
        <>
          <p>{t('settings.updatesAvailable', { version: s.next?.version ?? '' })}</p>
          {s.next?.notes && (
            <>
              <p className="update-notes__title">{t('settings.updatesNotes', { version: s.next.version })}</p>
              <p className="update-notes">{s.next.notes}</p>
            </>
          )}
          <p className="settings-row__hint">{t('settings.updatesAvailableHint')}</p>
        </>
      );
    case 'downloading':
    case 'installing':
      return (
        <>
          <p>{t(s.phase === 'downloading' ? 'settings.updatesDownloading' : 'settings.updatesInstalling', { percent: '' })}</p>
          <UpdateProgress />
        </>
      );
    case 'installed':
      return <p>{t('settings.updatesInstalled')}</p>;
    case 'error':
      return (
        <>
          <p className="update-error">{t(s.error ?? 'updates.error.unknown')}</p>
          {s.errorDetail && <p className="update-error__detail">{s.errorDetail}</p>}
        </>
      );
    case 'current':
      return (
        <>
          <p>{t('settings.updatesUpToDate')}</p>
          {typeof releaseNotes === 'string' && releaseNotes && (
            <>
              <p className="update-notes__title">
                {t('settings.updatesNotes', { version: typeof releaseVersion === 'string' ? releaseVersion : s.currentVersion })}
              </p>
              <p className="update-notes">{releaseNotes}</p>
            </>
          )}
        </>
      );
    default:
      return <p>{t('settings.updatesIdle')}</p>;
  }
}

export function UpdatesGroup() {
  const { t } = useI18n();
  const phase = useUpdates((s) => s.phase);
  const currentVersion = useUpdates((s) => s.currentVersion);
  const next = useUpdates((s) => s.next);
  const backupPath = useUpdates((s) => s.backupPath);
  const backupFailed = useUpdates((s) => s.backupFailed);
  const autoCheck = useMailStore((s) => s.mailbox?.settings.updateAutoCheck !== false);
  const backupFirst = useMailStore((s) => s.mailbox?.settings.updateBackupFirst !== false);
  const busy = phase === 'downloading' || phase === 'installing';

  useEffect(() => {
    if (updateStore.getState().phase === 'idle') void updateStore.getState().check();
  }, []);

  return (
    <div data-updates-group>
      <SettingsGroup label={t('settings.updates')} hint={t('settings.updatesHint')}>
        <SettingsRow label={t('settings.updatesVersion')} hint={next ? t('settings.updatesLatest') : undefined}>
          <span data-update-current>v{currentVersion}</span>
          {next && <span className="update-latest"> v{next.version}</span>}
        </SettingsRow>
        <div className="update-status" data-update-status={phase}>
          <UpdateStatus />
          {(backupPath || backupFailed) && (
            <p className="settings-row__hint">{backupFailed ? t('settings.updatesBackupFailed') : t('settings.updatesBackupOk', { path: backupPath ?? '' })}</p>
          )}
        </div>
        <SettingsRow label={t('settings.updatesCheck')} hint={t('settings.updatesCheckHint')}>
          {phase === 'available' || (next && (busy || phase === 'error')) ? (
            <Button variant="primary" size="sm" disabled={busy} onClick={() => void updateStore.getState().install()}>
              {t('settings.updatesInstall')}
            </Button>
          ) : null}
          <Button variant="outline" size="sm" disabled={busy || phase === 'checking'} onClick={() => void updateStore.getState().check()}>
            {t('settings.updatesCheck')}
          </Button>
        </SettingsRow>
        <SettingsRow label={t('settings.updatesAuto')} hint={t('settings.updatesAutoHint')}>
          <Switch checked={autoCheck} onCheckedChange={(v) => mailStore.getState().setSettings({ updateAutoCheck: v })} label={t('settings.updatesAuto')} />
        </SettingsRow>
        <SettingsRow label={t('settings.updatesBackup')} hint={t('settings.updatesBackupHint')}>
          <Switch
            checked={backupFirst}
            onCheckedChange={(v) => mailStore.getState().setSettings({ updateBackupFirst: v })}
            label={t('settings.updatesBackup')}
          />
        </SettingsRow>
      </SettingsGroup>
    </div>
  );
}
