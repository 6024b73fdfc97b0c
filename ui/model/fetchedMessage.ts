// A message read from a server as a mailbox message, and the keys that tell two copies
// of one server message apart from two messages.
import { attachmentKind } from '../shared/attachmentKind';
import { hueOf } from '../shared/fnv';
import { htmlBody } from '../shared/body';
import { countTracking } from '../shared/remoteRefs';
import { folderPriority, localFolder } from './folderMapping';
import type { ImapMessage, ParsedAddress, ParsedSync } from './serverRecords';
import type { Account, Message, Person, PgpStatus, RemoteRef } from './types';

export const imapMessageId = (accountId: string, folder: string, uidValidity: number, uid: number) => `imap:${accountId}:${folder}:${uidValidity}:${uid}`;

export const refKey = (ref: RemoteRef) => `${ref.folder}\0${ref.uidValidity}\0${ref.uid}`;
export const folderUidKey = (folder: string, uid: number) => `${folder}\0${uid}`;

export function personFrom(address: { name?: string | null; email: string }): Person {
  const email = address.email.trim();
  const name = (address.name ?? '').trim() || email.split('@')[0] || email;
  return { id: email.toLowerCase() || address.email, name, email, hue: hueOf(email) };
}

const replyMarker = /^\s*(?:re|rv|aw|fwd|fw|reenviado|reenvio)\s*(?:\[\d+\]|\(\d+\))?\s*:\s*/i;

export function threadSubject(subject: string): string {
  let text = subject.trim();
  for (let i = 0; i < 5; i++) {
    const next = text.replace(replyMarker, '');
    if (next === text) break;
    text = next;
  }
  return text.toLowerCase().replace(/\s+/g, ' ').trim();
}

export function bodyParagraphs(text: string): string[] {
  if (text === '') return [''];
  const paragraphs = (text.includes('\r') ? text.replace(/\r\n/g, '\n') : text)
    .split(/\n{2,}/)
    .map((p) => p.trim())
    .filter((p) => p !== '');
  return paragraphs.length ? paragraphs : [''];
}

/** The Message-ID as written, without angle brackets: a reply must quote it exactly, since other
 *  programs thread on its exact bytes. Comparisons go through `remoteMessageIdOf`, which folds case. */
export function normalizeMessageId(value: string | null | undefined): string | undefined {
  if (!value) return undefined;
  const text = value
    .replace(/^\s*<+/, '')
    .replace(/>+\s*$/, '')
    .trim();
  return text || undefined;
}

export const refsOf = (m: Message): RemoteRef[] => (m.remote ? [m.remote, ...(m.remotes ?? [])] : [...(m.remotes ?? [])]);
export const otherRefs = (m: Message): RemoteRef[] => m.remotes ?? [];

export function remoteMessageIdOf(m: Message): string | undefined {
  const id = m.remoteMessageId?.trim().toLowerCase();
  return id || undefined;
}

export function identityKey(m: Message): string | undefined {
  if (!m.remote || remoteMessageIdOf(m)) return undefined;
  return [m.accountId, threadSubject(m.subject), m.date, m.from.email.trim().toLowerCase()].join('\0');
}

export const refPriority = (ref: RemoteRef) => folderPriority(localFolder(ref.folder));

/** The first candidate that stands for this server message before the server named its UID. */
export function placeholderMatch(candidates: readonly Message[], fetched: ImapMessage): Message | undefined {
  const subject = threadSubject(fetched.parsed.subject);
  return candidates.find((c) => c.remote?.uid === 0 && c.remote.folder === fetched.folder && threadSubject(c.subject) === subject);
}

/**
 * `placeholderMatch` over many server messages: the candidates are grouped once by folder
 * and subject, and each one taken stands for one server message only.
 */
export class Placeholders {
  private readonly waiting = new Map<string, Message[]>();

  constructor(candidates: readonly Message[]) {
    for (const c of candidates) {
      if (c.remote?.uid !== 0) continue;
      const key = folderUidKey(c.remote.folder, 0) + threadSubject(c.subject);
      const list = this.waiting.get(key);
      if (list) list.push(c);
      else this.waiting.set(key, [c]);
    }
  }

  take(fetched: ImapMessage): Message | undefined {
    if (this.waiting.size === 0) return undefined;
    return this.waiting.get(folderUidKey(fetched.folder, 0) + threadSubject(fetched.parsed.subject))?.shift();
  }
}

function isoDate(text: string | null, now: Date): string {
  const time = text ? Date.parse(text) : NaN;
  return Number.isNaN(time) ? now.toISOString() : new Date(time).toISOString();
}

function signatureOf(s: NonNullable<ParsedSync['signature']>): PgpStatus {
  return {
    state: s.state,
    signer: s.signer ?? null,
    keyId: s.keyId ?? null,
    fingerprint: s.fingerprint ?? null,
    method: s.method ?? null,
    detail: s.detail ?? null,
  };
}

/** The thread a reply to this message continues: the parent's Message-ID is the chain's last link. */
function threadOf(references: readonly string[]): Message['thread'] {
  const chain = references.map((ref) => ref.trim().replace(/^<+/, '').replace(/>+$/, '').trim()).filter((ref) => ref !== '');
  const last = chain[chain.length - 1];
  return last === undefined ? undefined : { inReplyTo: last, references: chain };
}

// Built field by field in the record's usual order rather than with spreads: a sync makes
// thousands of these, and each spread in a literal copies the object built so far.
export function messageFromFetched(account: Account, fetched: ImapMessage, now: Date = new Date()): Message {
  const p = fetched.parsed;
  const id = imapMessageId(account.id, fetched.folder, fetched.uidValidity, fetched.uid);
  const folder = localFolder(fetched.folder);
  const html = htmlBody(p.html);
  const thread = threadOf(p.references);
  const own: ParsedAddress = { name: account.fromName || account.name, email: account.email };
  const message = {
    id,
    accountId: account.id,
    threadId: `th-${account.id}-${threadSubject(p.subject) || id}`,
    from: personFrom(p.from[0] ?? own),
    to: p.to.map(personFrom),
    cc: p.cc.map(personFrom),
    bcc: [],
  } as Partial<Message> as Message;
  if (p.replyTo.length) message.replyTo = p.replyTo.map(personFrom);
  message.subject = p.subject;
  message.preview = p.preview;
  message.body = bodyParagraphs(p.text ?? '');
  if (html) message.html = html;
  message.date = isoDate(p.date, now);
  message.unread = !fetched.flags.includes('\\Seen');
  message.starred = fetched.flags.includes('\\Flagged');
  message.priority = 'normal';
  message.folder = folder;
  message.labels = [];
  message.attachments = p.attachments.map((part, n) => {
    const mime = part.mime || 'application/octet-stream';
    return { id: `${id}-att-${n}`, name: part.name, mime, size: part.size, kind: attachmentKind(part.name, mime) };
  });
  message.boardLane = folder === 'archive' ? 'archived' : 'pending';
  message.trackingBlocked = countTracking(html);
  message.isNewsletter = false;
  if (p.pgp) message.pgp = { armored: p.pgp.armored, detached: p.pgp.detached ?? null };
  if (p.signature) message.signature = signatureOf(p.signature);
  message.remote = { folder: fetched.folder, uid: fetched.uid, uidValidity: fetched.uidValidity };
  if (thread) message.thread = thread;
  const messageId = normalizeMessageId(p.messageId);
  if (messageId) message.remoteMessageId = messageId;
  return message;
}

/** The fresh server copy, keeping what exists only on this computer. */
export function keepLocalState(known: Message, fresh: Message): Message {
  const out: Message = { ...fresh, id: known.id, threadId: known.threadId, labels: known.labels, boardLane: known.boardLane ?? fresh.boardLane };
  if (known.stamps !== undefined) out.stamps = known.stamps;
  if (known.dispatch !== undefined) out.dispatch = known.dispatch;
  if (known.snoozedUntil !== undefined) out.snoozedUntil = known.snoozedUntil;
  if (known.trashedAt !== undefined) out.trashedAt = known.trashedAt;
  if (known.draftReply !== undefined) out.draftReply = known.draftReply;
  return out;
}
