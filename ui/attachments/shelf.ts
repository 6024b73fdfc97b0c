// Every attachment of the mailbox, newest message first, filtered by kind.
import type { Attachment, AttachmentKind, Message } from '../model/types';

export type ShelfFilter = 'all' | 'images' | 'docs';

const kinds: Record<Exclude<ShelfFilter, 'all'>, readonly AttachmentKind[]> = {
  images: ['image', 'video'],
  docs: ['pdf', 'doc', 'sheet'],
};

export interface ShelfEntry {
  message: Message;
  attachment: Attachment;
}

export function shelfEntries(messages: readonly Message[], filter: ShelfFilter): ShelfEntry[] {
  const newestFirst = [...messages].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const entries: ShelfEntry[] = [];
  for (const message of newestFirst) {
    for (const attachment of message.attachments) {
      if (filter === 'all' || kinds[filter].includes(attachment.kind)) entries.push({ message, attachment });
    }
  }
  return entries;
}
