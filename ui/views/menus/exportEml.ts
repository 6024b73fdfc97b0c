// Saving messages as .eml files in a folder the user picks (desktop shell only).
import { dataUrlBase64, invokeOrNull, invokeStrict } from '../../bridge/bridge';
import { toExportMessage, type ExportMessage } from '../../compose/outgoing';
import type { Message } from '../../model/types';
import { showToast } from '../../store/toasts';

export { toExportMessage, type ExportMessage } from '../../compose/outgoing';

/** An attachment's bytes: its own data URL, else the attachment cache; null when neither holds them. */
export async function attachmentBytes(attachment: { id: string; name: string; file?: string; preview?: string }): Promise<string | null> {
  const own = dataUrlBase64(attachment);
  if (own) return own;
  const cached = await invokeOrNull<string>('attachment_cache_read', { id: attachment.id, name: attachment.name });
  return typeof cached === 'string' && cached ? cached : null;
}

async function withBytes(message: Message): Promise<ExportMessage> {
  const bytes = new Map<string, string>();
  for (const a of message.attachments) {
    const data = await attachmentBytes(a);
    if (data) bytes.set(a.id, data);
  }
  return toExportMessage(message, bytes);
}

/** The file name of one exported message: its subject, else its sender. */
export function exportName(message: Pick<Message, 'subject' | 'from'>): string {
  return message.subject.trim() || message.from.name.trim() || message.from.email;
}

type T = (key: string, vars?: Record<string, string | number>) => string;

async function runExport(t: T, count: number, write: () => Promise<string | null>): Promise<void> {
  try {
    const path = await write();
    if (!path) return;
    const title = count > 1 ? t('menu.exportedEmlMany', { n: count }) : t('menu.exportedEml');
    showToast({ tone: 'success', title, description: path });
  } catch {
    showToast({ tone: 'error', title: t('menu.exportFailed') });
  }
}

export function exportEml(message: Message, t: T): Promise<void> {
  return runExport(t, 1, async () =>
    invokeStrict<string>('mail_export_eml_to', { name: exportName(message), message: await withBytes(message), title: t('settings.exportFolderTitle') }),
  );
}

export function exportEmls(messages: readonly Message[], t: T): Promise<void> {
  if (messages.length === 0) return Promise.resolve();
  return runExport(t, messages.length, async () => {
    const list: ExportMessage[] = [];
    for (const m of messages) list.push(await withBytes(m));
    return invokeStrict<string>('mail_export_emls_to', { messages: list, title: t('settings.exportFolderTitle') });
  });
}
