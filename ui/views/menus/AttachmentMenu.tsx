import type { ReactElement } from 'react';
import { dataUrlBase64, isDesktop, revealInFolder } from '../../bridge/bridge';
import type { Attachment } from '../../model/types';
import { showToast, useMail, useMailApi, useTexts, type ViewStoreApi } from '../port';
import { attachmentMenuItems } from './attachmentMenu';
import { openAttachment, revealAttachment, saveAttachmentAs, scanAttachment } from './attachmentFiles';
import { copyWithToast } from './copy';
import { MenuSurface } from './MenuSurface';
import type { MenuCommand } from './types';

type T = (key: string, vars?: Record<string, string | number>) => string;

const ENGINE_NAMES: Record<string, string> = { amsi: 'AMSI', clamav: 'ClamAV', api: 'API' };

function revealAction(path: string, t: T) {
  return isDesktop() ? { label: t('security.revealItem'), run: () => void revealInFolder(path) } : undefined;
}

/** Carries out an attachment command; the message and attachment are looked up again first. */
export async function runAttachmentCommand(api: ViewStoreApi, c: MenuCommand, t: T): Promise<void> {
  const s = api.getState();
  if (c.kind === 'open-message') {
    if (!s.mailbox?.messages.some((m) => m.id === c.id)) return;
    s.setPage('mail');
    s.open(c.id);
    return;
  }
  if (c.kind === 'copy-text') {
    await copyWithToast(c.text, t);
    return;
  }
  if (c.kind === 'open-threats') {
    s.setPage('threats');
    return;
  }
  if (c.kind !== 'open-attachment' && c.kind !== 'save-attachment' && c.kind !== 'save-attachment-as' && c.kind !== 'scan-attachment') return;
  const message = s.mailbox?.messages.find((m) => m.id === c.messageId);
  const attachment = message?.attachments.find((a) => a.id === c.attachmentId);
  if (!message || !attachment) return;
  try {
    if (c.kind === 'open-attachment') await openCommand(attachment, t);
    else if (c.kind === 'save-attachment-as') await saveAsCommand(attachment, t);
    else if (c.kind === 'save-attachment') await revealCommand(attachment, t);
    else await scanCommand(api, message.id, attachment, t);
  } catch {
    showToast({ tone: 'error', title: t(c.kind === 'save-attachment-as' ? 'security.saveFailed' : 'security.openedFailed') });
  }
}

async function openCommand(attachment: Attachment, t: T) {
  const status = await openAttachment(attachment);
  if (status === 'opened') showToast({ tone: 'success', title: t('security.opened'), description: t('security.openedHint') });
  else if (status === 'guarded') showToast({ tone: 'error', title: t('security.gate'), description: t('security.noBytesHint') });
  else showToast({ tone: 'error', title: t('security.openedFailed'), description: t('security.openedFailedHint') });
}

async function saveAsCommand(attachment: Attachment, t: T) {
  let answer: Awaited<ReturnType<typeof saveAttachmentAs>>;
  try {
    answer = await saveAttachmentAs(attachment, t('security.saveAsTitle'));
  } catch {
    showToast({ tone: 'error', title: t('security.saveFailed') });
    return;
  }
  if (answer.status === 'cancelled') return;
  if (answer.status === 'no-bytes') {
    showToast({ tone: 'error', title: t('security.noBytes'), description: t('security.noBytesHint') });
    return;
  }
  const path = answer.path ?? attachment.name;
  showToast({ tone: 'success', title: t('security.saved'), description: t('security.savedWhere', { path }), action: revealAction(path, t) });
}

async function revealCommand(attachment: Attachment, t: T) {
  const answer = await revealAttachment(attachment);
  const path = answer.path ?? attachment.name;
  if (answer.status === 'revealed') showToast({ tone: 'success', title: t('security.revealed'), description: path, action: revealAction(path, t) });
  else if (answer.status === 'saved') showToast({ tone: 'success', title: t('security.saved'), description: t('security.savedWhere', { path }) });
  else showToast({ tone: 'error', title: t('security.noBytes'), description: t('security.noBytesHint') });
}

async function scanCommand(api: ViewStoreApi, messageId: string, attachment: Attachment, t: T) {
  const settings = api.getState().mailbox?.settings;
  const data = dataUrlBase64(attachment);
  if (!settings || !data) {
    showToast({ tone: 'error', title: t('security.noBytes') });
    return;
  }
  const apiUrl = settings.scanApiUrl.trim();
  const verdict = await scanAttachment(attachment.name, data, apiUrl !== '', apiUrl);
  if (!verdict) {
    showToast({ tone: 'error', title: t('security.scan.failed'), description: t('settings.scanEngine.none') });
    return;
  }
  api.getState().recordScan?.(messageId, attachment.id, {
    level: verdict.level,
    engine: verdict.engine,
    ...(verdict.threat ? { threat: verdict.threat } : {}),
    ...(verdict.detail ? { detail: verdict.detail } : {}),
  });
  if (verdict.level === 'threat') showToast({ tone: 'error', title: t('security.scan.threat', { name: verdict.threat || '—' }) });
  else showToast({ tone: 'success', title: t('security.scan.clean'), description: ENGINE_NAMES[verdict.engine] ?? '—' });
}

export function AttachmentMenu({ attachment, messageId, children }: { attachment: Attachment; messageId: string; children: ReactElement }) {
  const api = useMailApi();
  const { t } = useTexts();
  const scan = useMail((s) => s.mailbox?.settings.scanAttachments ?? false);
  return (
    <MenuSurface
      surface="attachment"
      items={attachmentMenuItems({ attachment, messageId, desktop: isDesktop(), scan })}
      onCommand={(c) => void runAttachmentCommand(api, c, t)}
    >
      {children}
    </MenuSurface>
  );
}
