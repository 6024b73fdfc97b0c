// The attachments an engine flagged, grouped by message, newest flag first.
import type { Attachment, Mailbox, Message, StoredScan } from '../model/types';

export interface ThreatEntry {
  message: Message;
  attachment: Attachment;
  verdict: StoredScan;
  /** The verdict's time, else the message's date. */
  at: string;
}

export interface ThreatGroup {
  message: Message;
  entries: ThreatEntry[];
}

const compare = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
const timeOf = (iso: string) => {
  const ms = Date.parse(iso);
  return Number.isNaN(ms) ? 0 : ms;
};

export function threatGroups(mailbox: Pick<Mailbox, 'messages'>): ThreatGroup[] {
  const entries: ThreatEntry[] = [];
  for (const message of mailbox.messages) {
    for (const attachment of message.attachments) {
      const verdict = attachment.scan;
      if (verdict?.level === 'threat') entries.push({ message, attachment, verdict, at: verdict.at || message.date });
    }
  }
  entries.sort((a, b) => timeOf(b.at) - timeOf(a.at) || compare(a.message.id, b.message.id) || compare(a.attachment.id, b.attachment.id));
  const groups = new Map<string, ThreatGroup>();
  for (const entry of entries) {
    const group = groups.get(entry.message.id);
    if (group) group.entries.push(entry);
    else groups.set(entry.message.id, { message: entry.message, entries: [entry] });
  }
  // Entries are newest first, so a group's first entry is its newest.
  return [...groups.values()].sort((a, b) => timeOf(b.entries[0].at) - timeOf(a.entries[0].at) || compare(a.message.id, b.message.id));
}
