// Writing and reading backup and other JSON files: through the shell's commands on the
// desktop, as a download and a file input in a plain browser.
import { downloadText, invokeOk, invokeOrNull, invokeStrict, isDesktop, pickJsonFile } from '../bridge/bridge';
import type { Mailbox } from '../model/types';
import { backupFileName, backupText, buildBackup, type BackupCounts } from './backupFile';

export async function backupWrite(name: string, data: string, mime = 'application/json'): Promise<string | null> {
  if (!isDesktop()) {
    downloadText(name, data, mime);
    return name;
  }
  return invokeOrNull<string>('backup_write', { name, data });
}

/** `job` names the write so that `fileWriteCancel` can stop it; a stopped write fails. */
export async function backupWriteTo(name: string, data: string, title: string, mime = 'application/json', job?: string): Promise<string | null> {
  if (!isDesktop()) {
    downloadText(name, data, mime);
    return name;
  }
  return invokeStrict<string>('backup_write_to', { name, data, title, ...(job ? { job } : {}) });
}

/** Stops the shell's write running under `job`: it leaves no file and fails. */
export function fileWriteCancel(job: string): Promise<boolean> {
  return invokeOk('file_write_cancel', { job });
}

let lastJob = 0;
/** A name for one long write, unique in this window. */
export function writeJobName(kind: string): string {
  return `${kind}-${Date.now()}-${++lastJob}`;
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
  /** Told when the file itself is being written (under `job`, when given). */
  onWriting?: () => void;
  /** Asked between the steps; true stops the backup. A write that fails once it is asked counts as stopped. */
  cancelled?: () => boolean;
  job?: string;
  write?: (name: string, data: string, title?: string, job?: string) => Promise<string | null>;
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

/** Builds and writes the backup; a cancel at any step, the shell's write included, leaves no file. */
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
  const stopped = () => options.cancelled?.() === true;
  if (stopped()) throw new BackupCancelled();
  const at = options.at ?? new Date();
  const backup = buildBackup(mailbox, at, cached);
  const text = backupText(backup);
  const fileName = backupFileName(at);
  if (stopped()) throw new BackupCancelled();
  options.onWriting?.();
  let path: string | null;
  try {
    path = options.write
      ? await options.write(fileName, text, options.pick ? options.title : undefined, options.job)
      : options.pick && options.title
        ? await backupWriteTo(fileName, text, options.title, undefined, options.job)
        : await backupWrite(fileName, text);
  } catch (error) {
    throw stopped() ? new BackupCancelled() : error;
  }
  return { path, counts: backup.counts, fileName };
}
