import { useRef, useState } from 'react';
import { Button } from '../../components/controls';
import { exportBaseName, toExportMessages } from '../../model/outgoing';
import { writeJobName } from '../../data/backupCalls';
import { showToast } from '../../store/port';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useSettingsApi, useTexts } from '../port';
import type { DataCalls } from './dataCalls';
import { WorkProgress, type WorkStep } from './WorkProgress';

type Format = 'mbox' | 'eml';

/** Every message of the mailbox as one .mbox or as numbered .eml files. */
export function ExportGroup({ calls, desktop }: { calls: DataCalls; desktop: boolean }) {
  const api = useSettingsApi();
  const { t } = useTexts();
  const [running, setRunning] = useState<Format | null>(null);
  const [progress, setProgress] = useState<WorkStep | null>(null);
  const cancelled = useRef(false);
  const job = useRef('');

  const cancel = () => {
    cancelled.current = true;
    void calls.cancelWrite(job.current);
  };
  const stopped = () => {
    showToast({ tone: 'info', title: t('settings.workCancelled') });
  };

  const run = async (format: Format) => {
    const mailbox = api.getState().mailbox;
    if (!mailbox) return;
    setRunning(format);
    cancelled.current = false;
    job.current = writeJobName('export');
    try {
      const attachments = mailbox.messages.flatMap((m) => m.attachments ?? []);
      const bytes = new Map<string, string>();
      for (const [i, attachment] of attachments.entries()) {
        const data = await calls.cacheRead(attachment.id, attachment.name).catch(() => null);
        if (data) bytes.set(attachment.id, data);
        setProgress({ done: i + 1, total: attachments.length });
        // Nothing has been written yet: a cancel here leaves no file behind.
        if (cancelled.current) return stopped();
      }
      const messages = toExportMessages(mailbox, bytes);
      if (cancelled.current) return stopped();
      setProgress('writing');
      // The shell writes under the job's name; a cancel from now on reaches it there.
      const path = await calls.exportWriteTo(format, exportBaseName(new Date()), messages, t('settings.exportFolderTitle'), job.current);
      if (path) showToast({ tone: 'success', title: t(format === 'mbox' ? 'settings.exportedMbox' : 'settings.exportedEml'), description: path });
    } catch {
      if (cancelled.current) stopped();
      else showToast({ tone: 'error', title: t('settings.exportFailed') });
    } finally {
      setRunning(null);
      setProgress(null);
    }
  };

  return (
    <SettingsGroup label={t('settings.exportGroup')}>
      <SettingsRow label={t('settings.export')} hint={t(desktop ? 'settings.exportHint' : 'settings.desktopOnly')}>
        <Button variant="secondary" data-mbox-export disabled={!desktop || running !== null} onClick={() => void run('mbox')}>
          {t('settings.exportMbox')}
        </Button>
        <Button variant="secondary" data-eml-export disabled={!desktop || running !== null} onClick={() => void run('eml')}>
          {t('settings.exportEml')}
        </Button>
      </SettingsRow>
      {running && progress ? <WorkProgress mark="data-export-progress" step={progress} onCancel={cancel} /> : null}
    </SettingsGroup>
  );
}
