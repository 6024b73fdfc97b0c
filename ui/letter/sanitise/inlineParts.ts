// The server's inline pictures of a message, fetched once per message for the
// window's life (bounded: least recently shown letters are forgotten first), one
// request per message at a time.
import { imapServerArgs, mailImapInline } from '../../accounts/mailCommands';
import type { Account, InlinePart, Message } from '../../model/types';
import { bareContentId, hasCidRefs } from './cid';
import { LruCache } from './lru';

interface AttachmentData {
  name?: string | null;
  mime?: string | null;
  size?: number | null;
  dataBase64?: string | null;
  cid?: string | null;
}

export type InlineFetcher = (account: Account, folder: string, uid: number) => Promise<AttachmentData[] | null>;

const fetchFromServer: InlineFetcher = async (account, folder, uid) => {
  const args = imapServerArgs(account);
  return args ? mailImapInline<AttachmentData>(args, folder, uid) : null;
};

export const inlineCacheLetters = 32;
export const inlineCacheChars = 64 * 1024 * 1024;

function partsWeight(parts: InlinePart[]): number {
  return parts.reduce((sum, part) => sum + part.data.length, 0);
}

/** The parts the server answered that have a content id and bytes, as inline pictures. */
export function inlinePartsOf(answer: readonly AttachmentData[]): InlinePart[] {
  const parts: InlinePart[] = [];
  for (const part of answer) {
    if (!part.cid || !part.dataBase64) continue;
    const id = bareContentId(part.cid);
    const mime = part.mime || 'application/octet-stream';
    parts.push({ id, name: part.name || id, mime, size: part.size || 0, data: `data:${mime};base64,${part.dataBase64}`, width: 100 });
  }
  return parts;
}

export function createInlinePartSource(fetcher: InlineFetcher = fetchFromServer) {
  const cache = new LruCache<string, InlinePart[]>(inlineCacheLetters, inlineCacheChars, partsWeight);
  const running = new Map<string, Promise<InlinePart[]>>();

  async function fetchOnce(message: Message, account: Account, folder: string, uid: number): Promise<InlinePart[]> {
    try {
      const answer = await fetcher(account, folder, uid);
      if (!answer || answer.length === 0) return [];
      const parts = inlinePartsOf(answer);
      cache.set(message.id, parts);
      return parts;
    } catch {
      return [];
    } finally {
      running.delete(message.id);
    }
  }

  /** The message's inline pictures from the server; failures and empty answers are asked again next time. */
  function fetchInlineParts(message: Message, account: Account | undefined): Promise<InlinePart[]> {
    const cached = cache.get(message.id);
    if (cached) return Promise.resolve(cached);
    const pending = running.get(message.id);
    if (pending) return pending;
    const uid = message.remote?.uid;
    if (!account || !message.remote || !uid || !account.servers?.imap) return Promise.resolve([]);
    const { folder } = message.remote;
    const request = Promise.resolve().then(() => fetchOnce(message, account, folder, uid));
    running.set(message.id, request);
    return request;
  }

  /** Content id to data URL: the message's own parts, with the server's laid over them when the HTML names "cid:". */
  async function inlineDataByCid(message: Message, account: Account | undefined): Promise<Map<string, string>> {
    const map = new Map<string, string>();
    for (const part of message.inline ?? []) map.set(part.id, part.data);
    if (!hasCidRefs(message.html)) return map;
    for (const part of await fetchInlineParts(message, account)) map.set(part.id, part.data);
    return map;
  }

  return { fetchInlineParts, inlineDataByCid, cache };
}

const windowSource = createInlinePartSource();
export const fetchInlineParts = windowSource.fetchInlineParts;
export const inlineDataByCid = windowSource.inlineDataByCid;
