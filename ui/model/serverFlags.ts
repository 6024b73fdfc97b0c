// The server's flags for messages fetched before: a flag set or cleared by another client
// (or the server's own rules) reaches them at the next sync.
import type { FolderSync } from './serverRecords';
import type { Mailbox, Message } from './types';

/** Unread and starred of the account's messages, as their primary copy carries them on the server now. */
export function withServerFlags(mailbox: Mailbox, accountId: string, folders: readonly FolderSync[]): Mailbox {
  const known = new Map<string, { uidValidity: number; flags: Map<number, readonly string[]> }>();
  for (const folder of folders) {
    if (!folder.knownFlags?.length) continue;
    known.set(folder.name, { uidValidity: folder.uidValidity, flags: new Map(folder.knownFlags.map(([uid, flags]) => [uid, flags])) });
  }
  if (known.size === 0) return mailbox;
  let changed = false;
  const messages = mailbox.messages.map((m): Message => {
    const ref = m.accountId === accountId ? m.remote : undefined;
    if (!ref || ref.uid === 0) return m;
    const folder = known.get(ref.folder);
    // A copy numbered under another UIDVALIDITY is not this one (0: a move or append that was not told it).
    if (!folder || (ref.uidValidity !== 0 && ref.uidValidity !== folder.uidValidity)) return m;
    const flags = folder.flags.get(ref.uid);
    if (!flags) return m;
    const unread = !flags.includes('\\Seen');
    const starred = flags.includes('\\Flagged');
    if (m.unread === unread && m.starred === starred) return m;
    changed = true;
    return { ...m, unread, starred };
  });
  return changed ? { ...mailbox, messages } : mailbox;
}
