import type { ReactElement } from 'react';
import { isDesktop } from '../../bridge/bridge';
import { toastOpened, toastRevealed, toastSavedAs, toastScanned } from '../../attachments/feedback';
import { openAttachment, revealAttachment, saveAttachmentAs, scanAttachmentFile, windowFiles } from '../../attachments/files';
import type { Attachment } from '../../model/types';
import { showToast, useMail, useMailApi, useTexts, type ViewStoreApi } from '../port';
import { attachmentMenuItems } from './attachmentMenu';
import { copyWithToast } from './copy';
import { MenuSurface } from './MenuSurface';
import type { MenuCommand } from './types';

type T = (key: string, vars?: Record<string, string | number>) => string;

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
  const mailbox = s.mailbox;
  const message = mailbox?.messages.find((m) => m.id === c.messageId);
  const attachment = message?.attachments.find((a) => a.id === c.attachmentId);
  if (!mailbox || !message || !attachment) return;
  const account = mailbox.accounts.find((a) => a.id === message.accountId) ?? null;
  const desktop = isDesktop();
  const bytes = () => windowFiles.bytes.fetchAttachmentBytes(attachment, message, account);
  try {
    if (c.kind === 'open-attachment') toastOpened(await openAttachment(attachment, message, account), t);
    else if (c.kind === 'save-attachment-as') toastSavedAs(await saveAttachmentAs(attachment, await bytes(), t('security.saveAsTitle')), t, desktop);
    else if (c.kind === 'save-attachment') toastRevealed(await revealAttachment(attachment, await bytes()), t, desktop);
    else {
      const outcome = await scanAttachmentFile(attachment, message, account, mailbox.settings);
      if (outcome.status === 'scanned') api.getState().recordScan?.(message.id, attachment.id, outcome.verdict);
      toastScanned(outcome, t);
    }
  } catch {
    showToast({ tone: 'error', title: t(c.kind === 'save-attachment-as' ? 'security.saveFailed' : 'security.openedFailed') });
  }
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
