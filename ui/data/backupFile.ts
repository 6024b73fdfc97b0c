// The backup file: the whole mailbox and the cached attachment bytes in one JSON text,
// and the check a file passes before it may replace the mailbox.
import { readableMailbox, unreadableCount } from '../model/readable';
import type { Mailbox } from '../model/types';

export interface BackupCounts {
  messages: number;
  accounts: number;
  attachments: number;
  cached: number;
}

export interface BackupFile {
  format: 'pelmora.backup';
  version: 1;
  exportedAt: string;
  counts: BackupCounts;
  mailbox: Mailbox;
  attachments: Record<string, string>;
}

export type BackupProblem = 'not-json' | 'not-a-backup' | 'newer-version' | 'unreadable-records';

const two = (n: number) => String(n).padStart(2, '0');

export function backupFileName(date = new Date()): string {
  return `pelmora-${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}.json`;
}

const attachmentCount = (messages: readonly unknown[]) =>
  messages.reduce<number>(
    (n, m) => n + (Array.isArray((m as { attachments?: unknown }).attachments) ? (m as { attachments: unknown[] }).attachments.length : 0),
    0,
  );

export function buildBackup(mailbox: Mailbox, at = new Date(), cached: Record<string, string> = {}): BackupFile {
  return {
    format: 'pelmora.backup',
    version: 1,
    exportedAt: at.toISOString(),
    counts: {
      messages: mailbox.messages.length,
      accounts: mailbox.accounts.length,
      attachments: attachmentCount(mailbox.messages),
      cached: Object.keys(cached).length,
    },
    mailbox,
    attachments: cached,
  };
}

export const backupText = (backup: BackupFile) => `${JSON.stringify(backup, null, 2)}\n`;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

export function parseBackup(text: string): { ok: true; backup: BackupFile } | { ok: false; problem: BackupProblem } {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return { ok: false, problem: 'not-json' };
  }
  if (!isObject(data)) return { ok: false, problem: 'not-a-backup' };
  const { version } = data;
  if (data.format !== 'pelmora.backup' || typeof version !== 'number' || !Number.isInteger(version) || version < 1)
    return { ok: false, problem: 'not-a-backup' };
  if (version > 1) return { ok: false, problem: 'newer-version' };
  const mailbox = data.mailbox;
  if (!isObject(mailbox) || !Array.isArray(mailbox.messages) || !Array.isArray(mailbox.accounts) || !isObject(mailbox.settings)) {
    return { ok: false, problem: 'not-a-backup' };
  }
  // A record of the wrong shape would restore and then throw in every draw: the file is refused whole.
  if (unreadableCount(readableMailbox(mailbox as unknown as Mailbox).skipped)) return { ok: false, problem: 'unreadable-records' };
  const attachments: Record<string, string> = {};
  if (isObject(data.attachments)) {
    for (const [id, value] of Object.entries(data.attachments)) if (typeof value === 'string' && value !== '') attachments[id] = value;
  }
  const box = mailbox as unknown as Mailbox;
  return {
    ok: true,
    backup: {
      format: 'pelmora.backup',
      version: 1,
      exportedAt: typeof data.exportedAt === 'string' ? data.exportedAt : '',
      counts: {
        messages: box.messages.length,
        accounts: box.accounts.length,
        attachments: attachmentCount(box.messages),
        cached: Object.keys(attachments).length,
      },
      mailbox: box,
      attachments,
    },
  };
}
