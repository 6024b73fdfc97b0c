// The forms a message takes to leave: the sent message, the draft, and the record the back end writes MIME from.
import { selfPerson } from './mailbox';
import { markDispatched, putDraft } from './operations';
import type { Attachment, Draft, DraftAttachment, InlinePart, Mailbox, Message, Person } from './types';
import { applyRules } from '../rules/match';
import { addressList, parseAddressList } from '../shared/addresses';
import { firstTextParagraph, htmlBody, htmlPart, joinParagraphs, quoteText } from '../shared/body';
import { attachmentsFromDraft } from '../shared/draft';
import { localMessageId, sentMessageId } from './messageId';

export interface ExportAddress {
  name?: string;
  email: string;
}

export interface ExportAttachment {
  name: string;
  mime: string;
  dataBase64: string;
  cid?: string;
}

/** The record the back end writes outgoing, appended and exported messages from. */
export interface ExportMessage {
  from: ExportAddress;
  to: ExportAddress[];
  cc: ExportAddress[];
  bcc: ExportAddress[];
  replyTo: ExportAddress[];
  subject: string;
  date: string;
  messageId: string;
  inReplyTo?: string;
  references?: string[];
  text?: string;
  html?: string;
  attachments: ExportAttachment[];
}

export type AttachmentBytes = ReadonlyMap<string, string>;

const afterComma = (dataUrl: string | undefined): string | undefined => {
  if (!dataUrl) return undefined;
  const comma = dataUrl.indexOf(',');
  return comma < 0 ? undefined : dataUrl.slice(comma + 1);
};

export function toExportAddress(person: Pick<Person, 'name' | 'email'>): ExportAddress {
  const name = (person.name ?? '').trim();
  return name ? { name, email: person.email } : { email: person.email };
}

export function toExportMessage(message: Message, bytes: AttachmentBytes = new Map()): ExportMessage {
  const attachments: ExportAttachment[] = [];
  for (const a of message.attachments) {
    const data = bytes.get(a.id) ?? afterComma(a.file) ?? afterComma(a.preview);
    if (data !== undefined) attachments.push({ name: a.name, mime: a.mime || 'application/octet-stream', dataBase64: data });
  }
  for (const part of message.inline ?? []) {
    if (part.data.includes(',')) attachments.push({ name: part.name, mime: part.mime, dataBase64: afterComma(part.data)!, cid: part.id });
  }
  const body = joinParagraphs(message.body).trim();
  const text = [body, message.quote ? quoteText(message.quote) : ''].filter((x) => x !== '').join('\n\n');
  return {
    from: toExportAddress(message.from),
    to: message.to.map(toExportAddress),
    cc: message.cc.map(toExportAddress),
    bcc: (message.bcc ?? []).map(toExportAddress),
    replyTo: (message.replyTo ?? []).map(toExportAddress),
    subject: message.subject,
    date: message.date,
    messageId: message.remoteMessageId?.trim() || localMessageId(message.id),
    ...(message.thread ? { inReplyTo: message.thread.inReplyTo, references: message.thread.references } : {}),
    ...(text ? { text } : {}),
    ...(htmlBody(message.html) ? { html: message.html } : {}),
    attachments,
  };
}

export function toExportMessages(mailbox: Mailbox, bytes: AttachmentBytes = new Map()): ExportMessage[] {
  return mailbox.messages.map((m) => toExportMessage(m, bytes));
}

/** Attachments whose bytes are neither in the map nor in the message (a preview does not count). */
export function attachmentsWithoutBytes(attachments: readonly Attachment[], bytes: AttachmentBytes = new Map()): Attachment[] {
  return attachments.filter((a) => !bytes.has(a.id) && !afterComma(a.file));
}

export function exportBaseName(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `pelmora-${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}-${two(date.getHours())}${two(date.getMinutes())}`;
}

export function draftAttachmentOf(attachment: Attachment): DraftAttachment {
  return {
    name: attachment.name,
    size: attachment.size,
    kind: attachment.kind,
    mime: attachment.mime,
    sourceId: attachment.id,
    ...(attachment.file ? { data: attachment.file } : {}),
  };
}

export function draftFromMessage(message: Message): Draft {
  const list = (people: readonly Person[] | undefined) => addressList(people ?? []);
  return {
    id: message.id,
    accountId: message.accountId,
    to: list(message.to),
    cc: list(message.cc),
    bcc: list(message.bcc),
    subject: message.subject,
    body: joinParagraphs(message.body),
    attachments: message.attachments.map(draftAttachmentOf),
    inline: message.inline ?? [],
    ...(message.draftReply ? { inReplyTo: message.draftReply } : {}),
    ...(message.quote ? { quote: message.quote } : {}),
  };
}

/** A draft stored as a message of "drafts"; the same mailbox for a draft without content. */
export const saveDraftMessage = putDraft;

/** The cid ids an HTML text refers to. */
export function cidsIn(html: string | undefined): Set<string> {
  const ids = new Set<string>();
  for (const m of (html ?? '').matchAll(/cid:([^"'\s)>]+)/gi)) ids.add(m[1]);
  return ids;
}

/** The replied message's pictures the quote shows: its stored parts, then fetched ones, each cid once. */
export function quotedInline(replied: Message | undefined, quoteHtml: string | undefined, fetched: readonly InlinePart[] = []): InlinePart[] {
  const wanted = cidsIn(quoteHtml);
  if (!replied || wanted.size === 0) return [];
  const out: InlinePart[] = [];
  for (const part of [...(replied.inline ?? []), ...fetched]) {
    if (wanted.has(part.id) && !out.some((p) => p.id === part.id) && part.data.includes(',')) out.push(part);
  }
  return out;
}

/** The cids of the quote that neither the replied message nor the given parts hold yet. */
export function missingQuotedCids(replied: Message | undefined, quoteHtml: string | undefined, have: readonly InlinePart[] = []): string[] {
  if (!replied) return [];
  const held = new Set(quotedInline(replied, quoteHtml, have).map((p) => p.id));
  return [...cidsIn(quoteHtml)].filter((id) => !held.has(id));
}

export interface SentOptions {
  /** Pictures of the replied message fetched from the server for this send. */
  fetched?: readonly InlinePart[];
  /** The random part of the Message-ID (tests fix it). */
  token?: string;
}

export function buildSentMessage(mailbox: Mailbox, draft: Draft, now: Date, options: SentOptions = {}): Message | null {
  const to = parseAddressList(draft.to);
  if (to.length === 0) return null;
  const account = mailbox.accounts.find((a) => a.id === draft.accountId) ?? mailbox.accounts[0];
  if (!account) return null;
  const t = now.getTime();
  const id = `sent-${t}`;
  const replied = draft.inReplyTo ? mailbox.messages.find((m) => m.id === draft.inReplyTo!.id) : undefined;
  const parentId = replied?.remoteMessageId?.trim();
  const own = draft.inline ?? [];
  const quoted = quotedInline(replied, draft.quote?.html, options.fetched).filter((p) => !own.some((o) => o.id === p.id));
  const inline = [...own, ...quoted];
  const trimmed = draft.body.replace(/\s+$/, '');
  const html = htmlPart(mailbox.settings.language, draft);
  const message: Message = {
    id,
    accountId: account.id,
    threadId: replied?.threadId ?? `th-sent-${t}`,
    from: selfPerson(account),
    to,
    cc: parseAddressList(draft.cc),
    bcc: parseAddressList(draft.bcc),
    subject: draft.subject === '' ? '(sin asunto)' : draft.subject,
    preview: firstTextParagraph(draft.body).slice(0, 120),
    body: trimmed === '' ? [''] : trimmed.split('\n\n'),
    ...(inline.length ? { inline } : {}),
    ...(draft.quote ? { quote: draft.quote } : {}),
    ...(html ? { html: html.html } : {}),
    date: now.toISOString(),
    unread: false,
    starred: false,
    priority: 'normal',
    folder: 'sent',
    labels: [],
    attachments: attachmentsFromDraft(id, draft.attachments),
    boardLane: 'archived',
    trackingBlocked: 0,
    isNewsletter: false,
    remoteMessageId: sentMessageId(id, options.token),
    // Without these the answer starts a new conversation in the recipient's program.
    ...(parentId ? { thread: { inReplyTo: parentId, references: [...(replied?.thread?.references ?? []), parentId] } } : {}),
  };
  return applyRules(mailbox, message, now);
}

export function placeSent<M extends Mailbox>(mailbox: M, message: Message, draft: Pick<Draft, 'id' | 'inReplyTo'>): M {
  const reply = draft.inReplyTo;
  const placed = { ...mailbox, messages: [message, ...mailbox.messages.filter((m) => !(draft.id && m.id === draft.id))] };
  return reply?.id && reply.kind && reply.id !== message.id ? markDispatched(placed, reply.id, reply.kind) : placed;
}
