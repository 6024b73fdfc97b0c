// Letters the user wrote (sent, waiting in the outbox, drafts): a card names whom they went
// to, and they never wait to be read, whatever the server's flag or the outbox's own mark.
const OWN_FOLDERS: ReadonlySet<string> = new Set(['sent', 'outbox', 'drafts']);

export function isOwnLetter(message: { folder: string }): boolean {
  return OWN_FOLDERS.has(message.folder);
}

/** Whether a view shows the letter as unread. */
export function readsUnread(message: { unread: boolean; folder: string }): boolean {
  return message.unread && !OWN_FOLDERS.has(message.folder);
}

type Named = { name: string; email: string };

export interface Correspondent<P extends Named> {
  person: P;
  /** How many more recipients went with the first. */
  more: number;
  /** The person is a recipient, not the sender. */
  outgoing: boolean;
}

/** Whom a card names: the recipients of an own letter (the first and how many more), else the sender. */
export function correspondent<P extends Named>(message: {
  folder: string;
  from: P;
  to?: readonly P[];
  cc?: readonly P[];
  bcc?: readonly P[];
}): Correspondent<P> {
  const recipients = isOwnLetter(message) ? [...(message.to ?? []), ...(message.cc ?? []), ...(message.bcc ?? [])].filter((p) => p.email.trim()) : [];
  if (recipients.length === 0) return { person: message.from, more: 0, outgoing: false };
  return { person: recipients[0], more: recipients.length - 1, outgoing: true };
}
