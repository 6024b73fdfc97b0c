// Search of the mail views and the palette, thread grouping, sender weights.
import { foldText } from '../shared/text';
import type { Contact, Label, Mailbox, Message } from './types';

export interface SearchResult {
  messages: Message[];
  contacts: Contact[];
  labels: Label[];
}

export interface SearchOptions {
  accountId?: string;
}

/** What a transport offers for the full-text path; none when its store has no index. */
export interface SearchTransport {
  search?: (query: string, options: SearchOptions) => Promise<string[] | null | undefined>;
}

const MESSAGE_CAP = 40;
const CONTACT_CAP = 6;

export function searchText(message: Message): string {
  return [message.from.name, message.from.email, message.subject, message.preview, message.body.join(' '), message.attachments.map((a) => a.name).join(' ')]
    .join(' ')
    .toLowerCase();
}

// Records never change in place, so a record's folded text is worked out once: folding every
// letter's body is what a search over thousands of letters costs, keystroke after keystroke.
const folded = new WeakMap<Message, string>();

/** The search text with accents folded, as the index and the query are: "cumpleanos" finds "cumpleaños". */
function foldedText(message: Message): string {
  let text = folded.get(message);
  if (text === undefined) {
    text = foldText(searchText(message));
    folded.set(message, text);
  }
  return text;
}

export function searchContacts(mailbox: Mailbox, q: string): Contact[] {
  const out: Contact[] = [];
  for (const contact of mailbox.contacts) {
    if (out.length >= CONTACT_CAP) break;
    if (foldText(contact.name).includes(q) || foldText(contact.email).includes(q)) out.push(contact);
  }
  return out;
}

export function searchLabels(mailbox: Mailbox, q: string): Label[] {
  return mailbox.labels.filter((label) => foldText(label.name).includes(q));
}

function inFilter(message: Message, accountId: string | undefined): boolean {
  return !accountId || message.accountId === accountId;
}

function firstMatches(messages: readonly Message[], q: string, keep: (m: Message) => boolean): Message[] {
  const out: Message[] = [];
  for (const message of messages) {
    if (out.length >= MESSAGE_CAP) break;
    if (keep(message) && foldedText(message).includes(q)) out.push(message);
  }
  return out;
}

export function localSearch(mailbox: Mailbox, query: string, options: SearchOptions = {}): SearchResult {
  const q = foldText(query.trim());
  if (!q) return { messages: [], contacts: [], labels: [] };
  return {
    messages: firstMatches(mailbox.messages, q, (m) => inFilter(m, options.accountId)),
    contacts: searchContacts(mailbox, q),
    labels: searchLabels(mailbox, q),
  };
}

/**
 * The index only narrows the candidates (prefix words, accents ignored); what
 * is shown must still contain the whole query as typed.
 */
export async function searchMailbox(
  transport: SearchTransport | null | undefined,
  mailbox: Mailbox,
  query: string,
  options: SearchOptions = {},
): Promise<SearchResult> {
  const q = foldText(query.trim());
  if (!q || !transport?.search) return localSearch(mailbox, query, options);
  const found = await transport.search(query, options);
  if (!found) return localSearch(mailbox, query, options);
  const ids = new Set(found);
  return {
    messages: firstMatches(mailbox.messages, q, (m) => ids.has(m.id) && inFilter(m, options.accountId)),
    contacts: searchContacts(mailbox, q),
    labels: searchLabels(mailbox, q),
  };
}

export function byDateThenId(messages: readonly Message[]): Message[] {
  return [...messages].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

export function threadMessages(mailbox: Mailbox, threadId: string, accountId?: string): Message[] {
  return byDateThenId(mailbox.messages.filter((m) => m.threadId === threadId && (!accountId || m.accountId === accountId)));
}

export interface ThreadGroup {
  key: string;
  threadId: string;
  latest: Message;
  previous: Message[];
}

export function groupThreads(messages: readonly Message[]): ThreadGroup[] {
  const groups = new Map<string, Message[]>();
  for (const message of messages) {
    const key = `${message.accountId}\u0000${message.threadId}`;
    const list = groups.get(key);
    if (list) list.push(message);
    else groups.set(key, [message]);
  }
  return [...groups].map(([key, list]) => {
    const sorted = byDateThenId(list);
    const latest = sorted[sorted.length - 1];
    return { key, threadId: latest.threadId, latest, previous: sorted.slice(0, -1) };
  });
}

export function senderShares(mailbox: Mailbox): Map<string, number> {
  const counts = new Map<string, number>();
  for (const m of mailbox.messages) counts.set(m.from.email, (counts.get(m.from.email) ?? 0) + 1);
  let most = 1;
  for (const count of counts.values()) most = Math.max(most, count);
  return new Map([...counts].map(([address, count]) => [address, Math.min(1, count / most)]));
}
