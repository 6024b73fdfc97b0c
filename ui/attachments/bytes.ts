// Where an attachment's bytes come from: its own data URL, this window's memory, the
// attachment cache on disk, and last the IMAP server. One request per attachment at a
// time; a second caller joins the first.
import { dataUrlBase64, invokeOk, invokeOrNull, isDesktop } from '../bridge/bridge';
import { imapServerArgs, mailImapAttachment, type MailServerArgs } from '../accounts/mailCommands';
import type { Account, Attachment, Message } from '../model/types';

/** The shell calls the byte source uses; tests pass their own. */
export interface FileCalls {
  desktop(): boolean;
  cacheRead(id: string, name: string): Promise<string | null>;
  /** The written file's path, or null. */
  cacheWrite(id: string, name: string, data: string): Promise<string | null>;
  /** The part's bytes, or null; a failure throws with the server's or the connection's words. */
  serverPart(args: MailServerArgs, folder: string, uid: number, index: number): Promise<string | null>;
  open(id: string, name: string): Promise<boolean>;
}

export const shellFileCalls: FileCalls = {
  desktop: isDesktop,
  async cacheRead(id, name) {
    const data = await invokeOrNull<string>('attachment_cache_read', { id, name });
    return typeof data === 'string' && data ? data : null;
  },
  async cacheWrite(id, name, data) {
    const path = await invokeOrNull<string>('attachment_cache_write', { id, name, data });
    return typeof path === 'string' && path ? path : null;
  },
  async serverPart(args, folder, uid, index) {
    const part = await mailImapAttachment<{ dataBase64?: unknown }>(args, folder, uid, index);
    return typeof part?.dataBase64 === 'string' && part.dataBase64 ? part.dataBase64 : null;
  },
  open: (id, name) => invokeOk('attachment_open', { id, name }),
};

type AttachmentRef = Pick<Attachment, 'id' | 'name'> & Partial<Pick<Attachment, 'file' | 'preview'>>;
type MessageRef = Pick<Message, 'remote'> | null | undefined;

/** The part index a server attachment's id ends with ("…-att-3"), or null. */
export function serverPartIndex(attachmentId: string): number | null {
  const match = /-att-(\d+)$/.exec(attachmentId);
  return match ? Number(match[1]) : null;
}

function imapArgs(account: Account | null | undefined): MailServerArgs | null {
  if (!account || account.provider === 'pop3') return null;
  const args = imapServerArgs(account);
  return args && args.server.host.trim() ? args : null;
}

export interface ByteSource {
  fetchAttachmentBytes(attachment: AttachmentRef, message?: MessageRef, account?: Account | null): Promise<string | null>;
  /** Only what is at hand without the server: data URL, memory, then the cache. */
  localBytes(attachment: AttachmentRef): Promise<string | null>;
  /** Whether this window has seen the file in the attachment cache (read or written). */
  onDisk(id: string): boolean;
  markOnDisk(id: string): void;
  /** Why the last request to the server for this attachment failed, if it did. */
  failure(id: string): string | null;
}

export function createByteSource(calls: FileCalls): ByteSource {
  const memory = new Map<string, string>();
  const running = new Map<string, Promise<string | null>>();
  const disk = new Set<string>();
  const failures = new Map<string, string>();

  async function local(attachment: AttachmentRef): Promise<string | null> {
    const own = dataUrlBase64(attachment);
    if (own) return own;
    const held = memory.get(attachment.id);
    if (held) return held;
    if (!calls.desktop()) return null;
    const cached = await calls.cacheRead(attachment.id, attachment.name);
    if (cached) {
      memory.set(attachment.id, cached);
      disk.add(attachment.id);
    }
    return cached;
  }

  async function fetchOnce(attachment: AttachmentRef, message: MessageRef, account: Account | null | undefined) {
    const found = await local(attachment);
    if (found) return found;
    const remote = message?.remote;
    const index = serverPartIndex(attachment.id);
    const args = imapArgs(account);
    if (!remote || !remote.uid || index === null || !args) return null;
    let data: string | null;
    try {
      data = await calls.serverPart(args, remote.folder, remote.uid, index);
      failures.delete(attachment.id);
    } catch (error) {
      failures.set(attachment.id, failureText(error));
      return null;
    }
    if (!data) return null;
    memory.set(attachment.id, data);
    if (calls.desktop() && (await calls.cacheWrite(attachment.id, attachment.name, data))) disk.add(attachment.id);
    return data;
  }

  return {
    localBytes: local,
    onDisk: (id) => disk.has(id),
    markOnDisk: (id) => void disk.add(id),
    failure: (id) => failures.get(id) ?? null,
    fetchAttachmentBytes(attachment, message, account) {
      const own = dataUrlBase64(attachment);
      if (own) return Promise.resolve(own);
      const joined = running.get(attachment.id);
      if (joined) return joined;
      const request = fetchOnce(attachment, message, account).finally(() => running.delete(attachment.id));
      running.set(attachment.id, request);
      return request;
    },
  };
}

/** This window's byte source, alive as long as the window. */
export const attachmentBytesSource = createByteSource(shellFileCalls);

/** A failure's own words, for telling the user why something did not happen. */
export function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
