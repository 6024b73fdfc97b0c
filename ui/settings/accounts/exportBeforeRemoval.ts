// Saving an account's mail before it is removed: an mbox file in the desktop shell, a
// backup file of that account elsewhere. A cancelled or failed export removes nothing.
import { downloadText, invokeOrNull, invokeStrict, isDesktop } from '../../bridge/bridge';
import type { Mailbox } from '../../model/types';
import { attachmentBytesSource } from '../../attachments/bytes';
import { toExportMessage, type ExportMessage } from '../../views/menus/exportEml';
import { removalExportName } from './removal';

export type ExportWhere = 'app' | 'pick';
export type ExportOutcome = { status: 'done'; path: string } | { status: 'cancelled' } | { status: 'failed'; error: string };

/** The mailbox with only that account and what belongs to it. */
export function accountOnly(mailbox: Mailbox, accountId: string): Mailbox {
  return {
    ...mailbox,
    accounts: mailbox.accounts.filter((a) => a.id === accountId),
    messages: mailbox.messages.filter((m) => m.accountId === accountId),
    events: mailbox.events.filter((e) => e.accountId === accountId),
    ...(mailbox.signatures ? { signatures: mailbox.signatures.filter((s) => s.accountId === accountId) } : {}),
  };
}

const two = (n: number) => String(n).padStart(2, '0');
export const backupFileName = (date: Date) => `pelmora-${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}.json`;

/** The backup file's text: the account's mailbox, without attachment bytes (none are cached outside the shell). */
export function accountBackupText(mailbox: Mailbox, accountId: string, now: Date): string {
  const own = accountOnly(mailbox, accountId);
  const backup = {
    format: 'pelmora.backup',
    version: 1,
    exportedAt: now.toISOString(),
    counts: {
      messages: own.messages.length,
      accounts: own.accounts.length,
      attachments: own.messages.reduce((n, m) => n + (m.attachments?.length ?? 0), 0),
      cached: 0,
    },
    mailbox: own,
    attachments: {},
  };
  return `${JSON.stringify(backup, null, 2)}\n`;
}

async function exportMessages(mailbox: Mailbox, accountId: string): Promise<ExportMessage[]> {
  const list: ExportMessage[] = [];
  const account = mailbox.accounts.find((a) => a.id === accountId);
  for (const message of mailbox.messages) {
    if (message.accountId !== accountId) continue;
    const bytes = new Map<string, string>();
    for (const attachment of message.attachments) {
      const data = await attachmentBytesSource.fetchAttachmentBytes(attachment, message, account);
      if (data) bytes.set(attachment.id, data);
    }
    list.push(toExportMessage(message, bytes));
  }
  return list;
}

const failureText = (error: unknown) => (typeof error === 'string' ? error : error instanceof Error ? error.message : String(error));

export async function exportAccountMail(
  mailbox: Mailbox,
  accountId: string,
  options: { where: ExportWhere; title: string; now: Date; download?: (name: string, text: string) => void },
): Promise<ExportOutcome> {
  const account = mailbox.accounts.find((a) => a.id === accountId);
  if (!account) return { status: 'failed', error: '' };
  if (!isDesktop()) {
    const name = backupFileName(options.now);
    (options.download ?? downloadText)(name, accountBackupText(mailbox, accountId, options.now));
    return { status: 'done', path: name };
  }
  try {
    const { stem } = removalExportName(options.now, account.name);
    const messages = await exportMessages(mailbox, accountId);
    const path =
      options.where === 'pick'
        ? await invokeStrict<string>('mail_export_write_to', { name: stem, format: 'mbox', messages, title: options.title })
        : await invokeStrict<string>('mail_export_write', { name: stem, format: 'mbox', messages });
    return path ? { status: 'done', path } : { status: 'cancelled' };
  } catch (error) {
    return { status: 'failed', error: failureText(error) };
  }
}

/** The folder the shell exports into, to show beside the file name. */
export const exportFolderPath = () => invokeOrNull<string>('mail_export_dir_path', {});
