// Writing and reading backup and other JSON files: through the shell's commands on the
// desktop, as a download and a file input in a plain browser.
import { downloadText, invokeOrNull, invokeStrict, isDesktop, pickJsonFile } from '../bridge/bridge';
import type { Mailbox } from '../model/types';
import { backupFileName, backupText, buildBackup, type BackupCounts } from './backupFile';

export async function backupWrite(name: string, data: string, mime = 'application/json'): Promise<string | null> {
  if (!isDesktop()) {
    downloadText(name, data, mime);
    return name;
  }
  return invokeOrNull<string>('backup_write', { name, data });
}

export async function backupWriteTo(name: string, data: string, title: string, mime = 'application/json'): Promise<string | null> {
  if (!isDesktop()) {
    downloadText(name, data, mime);
    return name;
  }
  return invokeStrict<string>('backup_write_to', { name, data, title });
}

export async function backupReadPicked(title: string): Promise<{ name: string; data: string } | null> {
  if (!isDesktop()) return pickJsonFile();
  return invokeStrict<{ name: string; data: string }>('backup_read_picked', { title });
}

export interface WriteBackupOptions {
  at?: Date;
  pick?: boolean;
  title?: string;
  /** The cached bytes of an attachment, or null. */
  readCache?: (id: string, name: string) => Promise<string | null>;
  /** Told after each attachment asked; answering false stops before anything is written. */
  onProgress?: (done: number, total: number) => boolean | void;
  write?: (name: string, data: string, title?: string) => Promise<string | null>;
}

export class BackupCancelled extends Error {
  constructor() {
    super('cancelled');
  }
}

const readCacheCommand = async (id: string, name: string) => {
  const data = await invokeOrNull<string>('attachment_cache_read', { id, name });
  return typeof data === 'string' && data ? data : null;
};

/** Builds and writes the backup; a cancel while the bytes are gathered writes nothing. */
export async function writeBackup(
  mailbox: Mailbox,
  options: WriteBackupOptions = {},
): Promise<{ path: string | null; counts: BackupCounts; fileName: string }> {
  const readCache = options.readCache ?? readCacheCommand;
  const attachments = mailbox.messages.flatMap((m) => m.attachments ?? []);
  const cached: Record<string, string> = {};
  let done = 0;
  for (const attachment of attachments) {
    const data = await readCache(attachment.id, attachment.name).catch(() => null);
    if (data) cached[attachment.id] = data;
    if (options.onProgress?.(++done, attachments.length) === false) throw new BackupCancelled();
  }
  const at = options.at ?? new Date();
  const backup = buildBackup(mailbox, at, cached);
  const text = backupText(backup);
  const fileName = backupFileName(at);
  const path = options.write
    ? await options.write(fileName, text, options.pick ? options.title : undefined)
    : options.pick && options.title
      ? await backupWriteTo(fileName, text, options.title)
      : await backupWrite(fileName, text);
  return { path, counts: backup.counts, fileName };
}
