// Why an attachment is held back, its stored verdict, and saving (after a scan when
// scanning is on; a flagged file is saved only when the button is pressed twice).
import { useState } from 'react';
import { isDesktop } from '../bridge/bridge';
import { formatBytes } from '../i18n';
import type { Account, Attachment, Message, StoredScan } from '../model/types';
import { showToast } from '../store/port';
import { useMail, useMailApi, useTexts } from '../views/port';
import { toastRevealed, toastScanned } from './feedback';
import { revealAttachment, scanAttachmentFile, windowFiles } from './files';
import { classifyAttachment, riskExtensionText } from './risk';

type T = (key: string, vars?: Record<string, string | number>) => string;

export function verdictText(scan: StoredScan, t: T): string {
  if (scan.level === 'threat') return t('security.scan.threat', { name: scan.threat || '—' });
  if (scan.level === 'clean') return t('security.scan.clean');
  return t('security.scan.unchecked', { detail: scan.detail || '—' });
}

export function RiskPanel({ attachment, message, account }: { attachment: Attachment; message: Message; account: Account | null }) {
  const { t } = useTexts();
  const api = useMailApi();
  const scanning = useMail((s) => s.mailbox?.settings.scanAttachments ?? false) && isDesktop();
  const [busy, setBusy] = useState(false);
  const [insist, setInsist] = useState(false);
  const verdict = classifyAttachment(attachment);
  const level = verdict.level === 'safe' ? 'danger' : verdict.level;

  const scan = async () => {
    const settings = api.getState().mailbox?.settings ?? { scanApiUrl: '' };
    const outcome = await scanAttachmentFile(attachment, message, account, settings);
    if (outcome.status === 'scanned') api.getState().recordScan?.(message.id, attachment.id, outcome.verdict);
    return outcome;
  };

  const review = async () => {
    if (busy) return;
    setBusy(true);
    try {
      toastScanned(await scan(), t);
    } finally {
      setBusy(false);
    }
  };

  const save = async () => {
    if (busy) return;
    setBusy(true);
    try {
      if (!insist) {
        let flagged = attachment.scan?.level === 'threat';
        if (!flagged && scanning) {
          const outcome = await scan();
          if (outcome.status === 'scanned') flagged = outcome.verdict.level === 'threat';
          else toastScanned(outcome, t);
        }
        if (flagged) {
          showToast({ tone: 'error', title: t('security.scan.failed'), description: t('security.scan.refused') });
          setInsist(true);
          return;
        }
      }
      const data = await windowFiles.bytes.fetchAttachmentBytes(attachment, message, account);
      toastRevealed(await revealAttachment(attachment, data), t, isDesktop());
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="risk" data-risk={level}>
      <span className="risk__level" data-level={level}>
        {t(level === 'danger' ? 'security.danger' : 'security.warning')} {riskExtensionText(verdict)}
      </span>
      <p className="risk__reason">{t(`security.reason.${verdict.reason}`, { name: verdict.inside ?? '' })}</p>
      <span className="att-card__caption">
        <span className="att-card__name">{attachment.name}</span>
        <span className="att-card__size">{attachment.meta || formatBytes(attachment.size)}</span>
      </span>
      {attachment.scan && (
        <p className="risk__verdict" data-verdict={attachment.scan.level}>
          {verdictText(attachment.scan, t)}
        </p>
      )}
      <div className="risk__actions">
        <button type="button" onClick={() => void save()} disabled={busy} data-action="save">
          {t(insist ? 'security.scan.override' : 'security.save')}
        </button>
        {scanning && (
          <button type="button" onClick={() => void review()} disabled={busy} data-action="review">
            {t(busy ? 'security.scan.reviewing' : 'security.scan.review')}
          </button>
        )}
      </div>
    </div>
  );
}
