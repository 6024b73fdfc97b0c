// Opening, saving, revealing and scanning an attachment. Every call answers a status
// instead of throwing, so the views can tell the user what happened and why.
import { downloadBase64, invokeOrNull, invokeStrict, openFolder } from '../bridge/bridge';
import type { Account, Attachment, Message, ScanVerdict, StoredScan } from '../model/types';
import { attachmentBytesSource, failureText, shellFileCalls, type ByteSource, type FileCalls } from './bytes';
import { classifyAttachment } from './risk';

/** The shell's file services past the byte source; tests pass their own. */
export interface FileShell extends FileCalls {
  cacheDir(): Promise<string | null>;
  openFolder(path: string): Promise<boolean>;
  /** The chosen path, or null when the dialog was cancelled; a failure throws. */
  saveAs(name: string, data: string, title: string): Promise<string | null>;
  download(file: { name: string; mime: string }, data: string): void;
  /** The verdict; a refusal of the input throws with the back end's own words. */
  scan(name: string, data: string, remote: boolean, apiUrl: string | null): Promise<unknown>;
}

export const shellFiles: FileShell = {
  ...shellFileCalls,
  cacheDir: () => invokeOrNull<string>('attachment_cache_dir'),
  openFolder,
  saveAs: (name, data, title) => invokeStrict<string>('attachment_save_as', { name, data, title }),
  download: downloadBase64,
  scan: (name, data, remote, apiUrl) => invokeStrict('scan_attachment', { name, data, remote, apiUrl }),
};

export interface Files {
  shell: FileShell;
  bytes: ByteSource;
}

export const windowFiles: Files = { shell: shellFiles, bytes: attachmentBytesSource };

export type OpenStatus = 'guarded' | 'no-bytes' | 'opened' | 'kept';

/** Whether the attachment may be opened or previewed from the program at all. */
export function isOpenable(attachment: Pick<Attachment, 'name' | 'mime' | 'scan'>): boolean {
  return classifyAttachment(attachment).level === 'safe' && attachment.scan?.level !== 'threat';
}

export async function openAttachment(
  attachment: Attachment,
  message: Message | null,
  account: Account | null,
  files: Files = windowFiles,
): Promise<OpenStatus> {
  if (!isOpenable(attachment)) return 'guarded';
  if (!files.shell.desktop()) return 'no-bytes';
  const data = await files.bytes.fetchAttachmentBytes(attachment, message, account);
  if (!data) return 'no-bytes';
  const write = async () => {
    const ok = !!(await files.shell.cacheWrite(attachment.id, attachment.name, data));
    if (ok) files.bytes.markOnDisk(attachment.id);
    return ok;
  };
  // A file this window already put in the cache is not written again, unless it went missing.
  const known = files.bytes.onDisk(attachment.id);
  if (!known && !(await write())) return 'no-bytes';
  if (await files.shell.open(attachment.id, attachment.name)) return 'opened';
  if (known && (await write()) && (await files.shell.open(attachment.id, attachment.name))) return 'opened';
  return 'kept';
}

export type RevealAnswer = { status: 'revealed'; path: string; folder: string } | { status: 'saved'; path: string } | { status: 'no-bytes' };

/** Writes the bytes into the attachment folder and shows it (a download outside the shell). */
export async function revealAttachment(attachment: Attachment, data: string | null, files: Files = windowFiles): Promise<RevealAnswer> {
  if (!data) return { status: 'no-bytes' };
  if (!files.shell.desktop()) {
    files.shell.download({ name: attachment.name, mime: attachment.mime }, data);
    return { status: 'saved', path: attachment.name };
  }
  const path = await files.shell.cacheWrite(attachment.id, attachment.name, data);
  if (!path) return { status: 'no-bytes' };
  const folder = (await files.shell.cacheDir()) ?? '';
  if (folder) await files.shell.openFolder(folder);
  return { status: 'revealed', path, folder };
}

export type SaveAnswer = { status: 'saved'; path: string } | { status: 'cancelled' } | { status: 'no-bytes' } | { status: 'failed'; reason: string };

export async function saveAttachmentAs(attachment: Attachment, data: string | null, title: string, files: Files = windowFiles): Promise<SaveAnswer> {
  if (!data) return { status: 'no-bytes' };
  if (!files.shell.desktop()) {
    files.shell.download({ name: attachment.name, mime: attachment.mime }, data);
    return { status: 'saved', path: attachment.name };
  }
  try {
    const path = await files.shell.saveAs(attachment.name, data, title);
    return path ? { status: 'saved', path } : { status: 'cancelled' };
  } catch (error) {
    return { status: 'failed', reason: failureText(error) };
  }
}

export type ScanOutcome =
  { status: 'scanned'; verdict: StoredScan } | { status: 'no-bytes'; reason?: string } | { status: 'unavailable' } | { status: 'failed'; reason: string };

function verdictOf(answer: unknown, at: Date): StoredScan | null {
  const v = answer as Partial<ScanVerdict> | null;
  if (!v || typeof v !== 'object') return null;
  if (v.level !== 'clean' && v.level !== 'threat' && v.level !== 'unknown') return null;
  const engine = v.engine === 'amsi' || v.engine === 'clamav' || v.engine === 'api' ? v.engine : 'none';
  return {
    level: v.level,
    engine,
    ...(typeof v.threat === 'string' && v.threat ? { threat: v.threat } : {}),
    ...(typeof v.detail === 'string' && v.detail ? { detail: v.detail } : {}),
    at: at.toISOString(),
  };
}

/** Fetches the bytes first (server attachments have no data URL), then asks the engines. */
export async function scanAttachmentFile(
  attachment: Attachment,
  message: Message | null,
  account: Account | null,
  settings: { scanApiUrl: string },
  files: Files = windowFiles,
  now: () => Date = () => new Date(),
): Promise<ScanOutcome> {
  if (!files.shell.desktop()) return { status: 'unavailable' };
  const data = await files.bytes.fetchAttachmentBytes(attachment, message, account);
  if (!data) {
    const reason = files.bytes.failure(attachment.id);
    return reason ? { status: 'no-bytes', reason } : { status: 'no-bytes' };
  }
  const apiUrl = settings.scanApiUrl.trim();
  let answer: unknown;
  try {
    answer = await files.shell.scan(attachment.name, data, apiUrl !== '', apiUrl || null);
  } catch (error) {
    return { status: 'failed', reason: failureText(error) };
  }
  const verdict = verdictOf(answer, now());
  return verdict ? { status: 'scanned', verdict } : { status: 'failed', reason: failureText(answer) };
}
