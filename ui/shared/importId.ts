// Ids of imported mail. The eight-digit form can clash with a stored message
// of another identity; such a message gets the sixteen-digit form of the same
// key instead of being taken for a duplicate and dropped.
import type { Message } from '../model/types';
import { fnvHex, fnvHex64 } from './fnv';

/** "id:" and the Message-ID in lower case, else "pos:", the file name in lower case, "#" and the index. */
export function importKey(source: { file: string; index: number }, messageId: string | undefined): string {
  const id = (messageId ?? '').trim();
  return id ? `id:${id.toLowerCase()}` : `pos:${source.file.toLowerCase()}#${source.index}`;
}

/** The import key a stored message stands for, when it can be told. */
export function storedImportKey(message: Pick<Message, 'remoteMessageId'>): string | undefined {
  const id = (message.remoteMessageId ?? '').trim().replace(/^<|>$/g, '').toLowerCase();
  return id ? `id:${id}` : undefined;
}

// Message-IDs compare without their angle brackets.
function bare(key: string): string {
  return key.startsWith('id:') ? `id:${key.slice(3).replace(/^<|>$/g, '')}` : key;
}

export function importedMessageId(key: string, stored: (id: string) => Message | undefined): string {
  const short = `import-${fnvHex(key)}`;
  const holder = stored(short);
  if (!holder) return short;
  const holderKey = storedImportKey(holder);
  // Unknown identity (no Message-ID kept): take it for the same message.
  if (holderKey === undefined || holderKey === bare(key)) return short;
  return `import-${fnvHex64(key)}`;
}
