// What the attachment menu does with a file: open, save, reveal, scan. Every call answers a
// status instead of throwing, so the menu can tell the user what happened.
import { downloadBase64, invokeOk, invokeOrNull, invokeStrict, isDesktop, openFolder } from '../../bridge/bridge';
import type { Attachment, ScanVerdict } from '../../model/types';
import { attachmentBytes } from './exportEml';

export type OpenStatus = 'guarded' | 'no-bytes' | 'opened' | 'kept';

/** Writes the bytes into the cache and asks the system to open them; a threat is never opened. */
export async function openAttachment(attachment: Attachment): Promise<OpenStatus> {
  if (attachment.scan?.level === 'threat') return 'guarded';
  if (!isDesktop()) return 'no-bytes';
  const bytes = await attachmentBytes(attachment);
  if (!bytes) return 'no-bytes';
  const written = await invokeOrNull<string>('attachment_cache_write', { id: attachment.id, name: attachment.name, data: bytes });
  if (!written) return 'no-bytes';
  return (await invokeOk('attachment_open', { id: attachment.id, name: attachment.name })) ? 'opened' : 'kept';
}

export async function saveAttachmentAs(attachment: Attachment, title: string): Promise<{ status: 'no-bytes' | 'saved' | 'cancelled'; path?: string }> {
  const bytes = await attachmentBytes(attachment);
  if (!bytes) return { status: 'no-bytes' };
  if (!isDesktop()) {
    downloadBase64({ name: attachment.name, mime: attachment.mime }, bytes);
    return { status: 'saved', path: attachment.name };
  }
  const path = await invokeStrict<string>('attachment_save_as', { name: attachment.name, data: bytes, title });
  return path ? { status: 'saved', path } : { status: 'cancelled' };
}

export async function revealAttachment(attachment: Attachment): Promise<{ status: 'no-bytes' | 'saved' | 'revealed'; path?: string; folder?: string }> {
  const bytes = await attachmentBytes(attachment);
  if (!bytes) return { status: 'no-bytes' };
  if (!isDesktop()) {
    downloadBase64({ name: attachment.name, mime: attachment.mime }, bytes);
    return { status: 'saved', path: attachment.name };
  }
  const path = await invokeOrNull<string>('attachment_cache_write', { id: attachment.id, name: attachment.name, data: bytes });
  if (!path) return { status: 'no-bytes' };
  const folder = (await invokeOrNull<string>('attachment_cache_dir')) ?? '';
  if (folder) await openFolder(folder);
  return { status: 'revealed', path, folder };
}

export async function scanAttachment(name: string, data: string, remote: boolean, apiUrl: string): Promise<ScanVerdict | null> {
  const verdict = await invokeOrNull<ScanVerdict>('scan_attachment', { name, data, remote, apiUrl: apiUrl || null });
  return verdict && typeof verdict === 'object' && typeof verdict.level === 'string' ? verdict : null;
}
