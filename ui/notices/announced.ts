// The messages already judged for a notice, shared by the windows of one profile through
// web storage, so that one server message is announced once across windows and restarts.
import type { Message } from '../model/types';

export const announcedStorageKey = 'pelmora.announced.v1';
export const announcedLimit = 400;

type KeyValueStore = Pick<Storage, 'getItem' | 'setItem'>;

export function announceKey(message: Pick<Message, 'id' | 'remoteMessageId'>): string {
  const id = (message.remoteMessageId ?? '').trim().replace(/^<+/, '').replace(/>+$/, '').toLowerCase();
  return id ? `m:${id}` : `i:${message.id}`;
}

export interface AnnouncedList {
  read(): string[];
  write(keys: readonly string[]): void;
  notYetAnnounced<M extends Pick<Message, 'id' | 'remoteMessageId'>>(messages: readonly M[]): M[];
  markAnnounced(messages: readonly Pick<Message, 'id' | 'remoteMessageId'>[]): void;
}

function webStorage(): KeyValueStore | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The list over a storage; without one (or when it fails) the list lives in memory. */
export function createAnnouncedList(storage: KeyValueStore | null = webStorage()): AnnouncedList {
  let memory: string[] = [];
  const list: AnnouncedList = {
    read() {
      if (!storage) return memory;
      try {
        const parsed: unknown = JSON.parse(storage.getItem(announcedStorageKey) ?? '[]');
        return Array.isArray(parsed) ? parsed.filter((key): key is string => typeof key === 'string') : [];
      } catch {
        return [];
      }
    },
    write(keys) {
      const kept = keys.slice(-announcedLimit);
      memory = kept;
      try {
        storage?.setItem(announcedStorageKey, JSON.stringify(kept));
      } catch {
        // full or refused: from now on the list in memory serves this page
        storage = null;
      }
    },
    notYetAnnounced(messages) {
      const known = new Set(list.read());
      return messages.filter((m) => !known.has(announceKey(m)));
    },
    markAnnounced(messages) {
      const keys = list.read();
      const known = new Set(keys);
      const fresh = messages.map(announceKey).filter((key) => !known.has(key) && (known.add(key), true));
      if (fresh.length) list.write([...keys, ...fresh]);
    },
  };
  return list;
}

export const announcedList = createAnnouncedList();
