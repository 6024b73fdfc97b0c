// The full backup written before an update: the whole mailbox, into the data folder's "backups".
import { invokeStrict } from '../bridge/bridge';
import type { Mailbox } from '../model/types';

const two = (n: number) => String(n).padStart(2, '0');

export function updateBackupText(mailbox: Mailbox, now: Date): string {
  const backup = {
    format: 'pelmora.backup',
    version: 1,
    exportedAt: now.toISOString(),
    counts: { messages: mailbox.messages.length, accounts: mailbox.accounts.length },
    mailbox,
  };
  return `${JSON.stringify(backup, null, 2)}\n`;
}

/** The written file's path; null outside the shell. Failures pass on as the back end's text. */
export async function writeBackup(mailbox: Mailbox, now = new Date()): Promise<string | null> {
  const name = `pelmora-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}-${two(now.getHours())}${two(now.getMinutes())}.json`;
  const path = await invokeStrict<string>('backup_write', { name, data: updateBackupText(mailbox, now) });
  return typeof path === 'string' && path ? path : null;
}
