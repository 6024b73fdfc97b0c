// Saving messages as .eml files in a folder the user picks (desktop shell only).
import { attachmentBytesSource } from '../../attachments/bytes';
import { invokeStrict } from '../../bridge/bridge';
import { toExportMessage, type ExportMessage } from '../../model/outgoing';
import type { Account, Message } from '../../model/types';
import { showToast } from '../port';

export { toExportMessage, type ExportMessage } from '../../model/outgoing';

interface Gathered {
  message: ExportMessage;
  missing: string[];
}

/** Every attachment's bytes, from the cache and else the server; names what is still missing. */
async function withBytes(message: Message, accounts: readonly Account[]): Promise<Gathered> {
  const account = accounts.find((a) => a.id === message.accountId) ?? null;
  const bytes = new Map<string, string>();
  const missing: string[] = [];
  for (const a of message.attachments) {
    const data = await attachmentBytesSource.fetchAttachmentBytes(a, message, account);
    if (data) bytes.set(a.id, data);
    else missing.push(a.name);
  }
  return { message: toExportMessage(message, bytes), missing };
}

/** The file name of one exported message: its subject, else its sender. */
export function exportName(message: Pick<Message, 'subject' | 'from'>): string {
  return message.subject.trim() || message.from.name.trim() || message.from.email;
}

type T = (key: string, vars?: Record<string, string | number>) => string;

async function runExport(t: T, count: number, write: (missing: string[]) => Promise<string | null>): Promise<void> {
  const missing: string[] = [];
  try {
    const path = await write(missing);
    if (!path) return;
    const title = count > 1 ? t('menu.exportedEmlMany', { n: count }) : t('menu.exportedEml');
    if (missing.length) {
      showToast({ tone: 'warning', title, description: t('menu.exportLeftOut', { names: missing.join(', '), path }) });
    } else {
      showToast({ tone: 'success', title, description: path });
    }
  } catch {
    showToast({ tone: 'error', title: t('menu.exportFailed') });
  }
}

export function exportEml(message: Message, t: T, accounts: readonly Account[] = []): Promise<void> {
  return runExport(t, 1, async (missing) => {
    const gathered = await withBytes(message, accounts);
    missing.push(...gathered.missing);
    return invokeStrict<string>('mail_export_eml_to', { name: exportName(message), message: gathered.message, title: t('settings.exportFolderTitle') });
  });
}

export function exportEmls(messages: readonly Message[], t: T, accounts: readonly Account[] = []): Promise<void> {
  if (messages.length === 0) return Promise.resolve();
  return runExport(t, messages.length, async (missing) => {
    const list: ExportMessage[] = [];
    for (const m of messages) {
      const gathered = await withBytes(m, accounts);
      list.push(gathered.message);
      missing.push(...gathered.missing);
    }
    return invokeStrict<string>('mail_export_emls_to', { messages: list, title: t('settings.exportFolderTitle') });
  });
}
