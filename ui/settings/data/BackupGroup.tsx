import { useRef, useState } from 'react';
import { Button } from '../../components/controls';
import { BackupCancelled, writeJobName } from '../../data/backupCalls';
import { parseBackup } from '../../data/backupFile';
import { showToast } from '../../store/port';
import { AccountDialog } from '../accounts/AccountDialog';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useSettingsApi, useTexts } from '../port';
import type { DataCalls } from './dataCalls';
import { restoredToast, restoreFailedToast, restoreProblemToast } from './outcomes';
import { WorkProgress, type WorkStep } from './WorkProgress';

/** Writing the whole mailbox to a file and putting a file's mailbox in its place. */
export function BackupGroup({ calls, refreshStats }: { calls: DataCalls; refreshStats(): void }) {
  const api = useSettingsApi();
  const { t, language } = useTexts();
  const [saving, setSaving] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const [confirm, setConfirm] = useState(false);
  const [progress, setProgress] = useState<WorkStep | null>(null);
  const cancelled = useRef(false);
  const job = useRef('');

  const save = async () => {
    const mailbox = api.getState().mailbox;
    if (!mailbox) return;
    setSaving(true);
    cancelled.current = false;
    job.current = writeJobName('backup');
    try {
      const written = await calls.writeBackup(mailbox, {
        pick: true,
        title: t('settings.backupFolderTitle'),
        readCache: calls.cacheRead,
        job: job.current,
        cancelled: () => cancelled.current,
        onProgress: (done, total) => {
          setProgress({ done, total });
          return !cancelled.current;
        },
        onWriting: () => setProgress('writing'),
      });
      if (written.path) showToast({ tone: 'success', title: t('settings.backupSaved'), description: written.path });
    } catch (error) {
      if (error instanceof BackupCancelled) showToast({ tone: 'info', title: t('settings.workCancelled') });
      else showToast({ tone: 'error', title: t('settings.backupFailed') });
    } finally {
      setSaving(false);
      setProgress(null);
    }
  };

  const cancel = () => {
    cancelled.current = true;
    void calls.cancelWrite(job.current);
  };

  const restore = async () => {
    setConfirm(false);
    setRestoring(true);
    try {
      const picked = await calls.readPicked(t('settings.restorePickTitle'));
      if (!picked) return;
      const parsed = parseBackup(picked.data);
      if (!parsed.ok) {
        showToast(restoreProblemToast(parsed.problem, picked.name, t));
        return;
      }
      const counts = await api.getState().restoreBackup(parsed.backup, calls.cacheWrite);
      showToast(restoredToast(counts, { t, language }));
      refreshStats();
    } catch (error) {
      showToast(restoreFailedToast(error, t));
    } finally {
      setRestoring(false);
    }
  };

  return (
    <SettingsGroup label={t('settings.backup')}>
      <SettingsRow label={t('settings.backupExport')} hint={t('settings.backupHint')}>
        <Button variant="secondary" data-backup-export disabled={saving} onClick={() => void save()}>
          {t('settings.backupExport')}
        </Button>
      </SettingsRow>
      {saving && progress ? <WorkProgress mark="data-backup-progress" step={progress} onCancel={cancel} /> : null}
      <SettingsRow label={t('settings.backupRestore')} hint={t('settings.backupRestoreHint')}>
        <Button variant="secondary" data-backup-restore disabled={restoring} onClick={() => setConfirm(true)}>
          {t('settings.backupRestoreAction')}
        </Button>
      </SettingsRow>
      <AccountDialog open={confirm} title={t('settings.restoreTitle')} description={t('settings.restoreWarn')} onClose={() => setConfirm(false)}>
        <div className="acct-row-buttons">
          <Button variant="ghost" onClick={() => setConfirm(false)}>
            {t('common.cancel')}
          </Button>
          <Button variant="primary" data-restore-confirm onClick={() => void restore()}>
            {t('settings.backupRestoreAction')}
          </Button>
        </div>
      </AccountDialog>
    </SettingsGroup>
  );
}
