// Records to rows and back. Each direction is a plain function.
import type { Account, Attachment, Event, Mailbox, Message, Person } from '../model/types';
import { hueOf } from '../shared/fnv';
import type { SqlObject, SqlRow, SqlValue } from './sql';

export function boolFlag(value: unknown): number {
  return value === true ? 1 : 0;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function parseJsonOr<T>(text: unknown, fallback: T): T {
  if (typeof text !== 'string') return fallback;
  try {
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
}

export const messageColumns = [
  'id',
  'account_id',
  'thread_id',
  'from_name',
  'from_email',
  'subject',
  'preview',
  'body',
  'date',
  'unread',
  'starred',
  'priority',
  'folder',
  'board_lane',
  'is_newsletter',
  'bundle_id',
  'tracking_blocked',
  'payload',
  'search_names',
  'position',
] as const;

/** Paragraphs that come back unchanged from the body column (joined by blank lines, split at them). */
function bodyRoundTrips(body: readonly string[] | undefined): boolean {
  if (!Array.isArray(body) || body.length === 0) return false;
  if (body.length === 1 && body[0] === '') return true;
  return body.every((p) => typeof p === 'string' && p !== '' && !p.startsWith('\n') && !p.endsWith('\n') && !p.includes('\n\n'));
}

/**
 * The sender its two columns give back: a parsed letter's sender has this form. Without
 * an address it is the blank sender older payload-less rows were read as.
 */
export function senderFromColumns(name: string, email: string): Person {
  return email === '' ? { id: '', name, email, hue: 0 } : { id: email.toLowerCase(), name, email, hue: hueOf(email) };
}

function senderRoundTrips(from: unknown): boolean {
  if (!isObject(from) || typeof from.name !== 'string' || typeof from.email !== 'string' || Object.keys(from).length !== 4) return false;
  const back = senderFromColumns(from.name, from.email);
  return from.id === back.id && Object.is(from.hue, back.hue);
}

const emptyList = (value: unknown) => Array.isArray(value) && value.length === 0;
const plainText = (value: unknown) => typeof value === 'string';

/**
 * The fields without a column of their own. Fields whose column reads back
 * exactly are left out, so a row carries each value once; labels and
 * attachments live in their own rows. A load lays this over the columns, so
 * a payload that still holds such fields (an older row) reads the same.
 */
export function messagePayload(message: Message): Omit<Partial<Message>, 'attachments' | 'labels'> {
  const {
    attachments: _attachments,
    labels: _labels,
    id: _id,
    accountId: _accountId,
    threadId: _threadId,
    subject,
    preview,
    date,
    unread,
    starred,
    isNewsletter,
    body,
    from,
    to,
    cc,
    bcc,
    priority,
    folder,
    boardLane,
    trackingBlocked,
    bundleId,
    ...rest
  } = message;
  const out: Omit<Partial<Message>, 'attachments' | 'labels'> = rest;
  // Kept where the column would not give the same value back.
  if (typeof subject !== 'string') out.subject = subject;
  if (typeof preview !== 'string') out.preview = preview;
  if (typeof date !== 'string') out.date = date;
  if (typeof unread !== 'boolean') out.unread = unread;
  if (typeof starred !== 'boolean') out.starred = starred;
  if (typeof isNewsletter !== 'boolean') out.isNewsletter = isNewsletter;
  if (!bodyRoundTrips(body)) out.body = body;
  if (!senderRoundTrips(from)) out.from = from;
  // A load gives a missing recipient list as an empty one.
  if (!emptyList(to)) out.to = to;
  if (!emptyList(cc)) out.cc = cc;
  if (!emptyList(bcc)) out.bcc = bcc;
  if (!plainText(priority)) out.priority = priority;
  if (!plainText(folder)) out.folder = folder;
  if (!plainText(boardLane)) out.boardLane = boardLane;
  if (!Number.isSafeInteger(trackingBlocked) || Object.is(trackingBlocked, -0)) out.trackingBlocked = trackingBlocked;
  // The column reads back a bundle only when it is a non-empty text.
  if (bundleId !== undefined && (typeof bundleId !== 'string' || bundleId === '')) out.bundleId = bundleId;
  return out;
}

/** The message's columns; `messagePayload` holds what has no column. */
export function messageRow(message: Message, position: number): SqlValue[] {
  const rest = messagePayload(message);
  return [
    message.id,
    message.accountId,
    message.threadId,
    message.from?.name ?? '',
    message.from?.email ?? '',
    message.subject ?? '',
    message.preview ?? '',
    (message.body ?? []).join('\n\n'),
    message.date ?? '',
    boolFlag(message.unread),
    boolFlag(message.starred),
    message.priority ?? 'normal',
    message.folder ?? 'inbox',
    message.boardLane ?? 'pending',
    boolFlag(message.isNewsletter),
    message.bundleId ?? null,
    message.trackingBlocked ?? 0,
    // Sent as the object itself: stored as the JSON text it travels in, never escaped as a string.
    rest as SqlObject,
    searchNames(message),
    position,
  ];
}

export interface AttachmentRow {
  id: string;
  name: string;
  mime: string;
  size: number;
  kind: string;
  payload: string;
}

export function attachmentRows(message: Message): AttachmentRow[] {
  return (message.attachments ?? []).map((a) => ({
    id: a.id,
    name: a.name ?? '',
    mime: a.mime ?? 'application/octet-stream',
    size: a.size ?? 0,
    kind: a.kind ?? 'other',
    payload: JSON.stringify(a),
  }));
}

export function labelRows(message: Message): string[] {
  return [...new Set(message.labels ?? [])];
}

/** The names of a message's attachments and inline parts, as the search indexes them. */
export function searchNames(message: Message): string {
  return [...(message.attachments ?? []), ...(message.inline ?? [])].map((part) => part.name).join(' ');
}

export function searchRow(message: Message): SqlValue[] {
  return [
    message.subject ?? '',
    message.preview ?? '',
    (message.body ?? []).join('\n\n'),
    message.from?.name ?? '',
    message.from?.email ?? '',
    searchNames(message),
  ];
}

export function accountRow(account: Account, position: number): SqlValue[] {
  return [account.id, account.name ?? '', account.email ?? '', account.provider ?? 'imap', account.color ?? '', JSON.stringify(account), position];
}

export function eventRow(event: Event, position: number): SqlValue[] {
  return [
    event.id,
    event.accountId ?? '',
    event.title ?? '',
    event.start ?? '',
    event.end ?? '',
    boolFlag(event.allDay),
    event.location ?? null,
    event.tint ?? '',
    event.linkedMessageId ?? null,
    event.status ?? 'accepted',
    JSON.stringify(event),
    position,
  ];
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : value == null ? '' : String(value);
}

export function messageFromRow(row: SqlRow, attachments: Attachment[], labels: string[]): Message {
  const body = text(row.body);
  const email = text(row.from_email);
  const base: Message = {
    id: text(row.id),
    accountId: text(row.account_id),
    threadId: text(row.thread_id),
    from: { id: email, name: text(row.from_name), email, hue: 0 },
    to: [],
    cc: [],
    bcc: [],
    subject: text(row.subject),
    preview: text(row.preview),
    body: body ? body.split(/\n{2,}/) : [''],
    date: text(row.date),
    unread: Number(row.unread) !== 0,
    starred: Number(row.starred) !== 0,
    priority: text(row.priority) as Message['priority'],
    folder: text(row.folder) as Message['folder'],
    labels: [],
    attachments: [],
    boardLane: text(row.board_lane) as Message['boardLane'],
    trackingBlocked: Number(row.tracking_blocked) || 0,
    isNewsletter: Number(row.is_newsletter) !== 0,
    ...(row.bundle_id ? { bundleId: text(row.bundle_id) } : {}),
  };
  const payload = parseJsonOr<Partial<Message> | null>(row.payload, null);
  const merged = payload && typeof payload === 'object' ? { ...base, ...payload } : base;
  // A payload leaves out the sender its columns give back.
  if (isObject(payload) && payload.from === undefined) merged.from = senderFromColumns(base.from.name, email);
  merged.labels = labels;
  merged.attachments = attachments;
  return merged;
}

export function attachmentFromRow(row: SqlRow): Attachment {
  // A payload read as part of the answer comes as its object already.
  const payload = isObject(row.payload) ? (row.payload as unknown as Attachment) : parseJsonOr<Attachment | null>(row.payload, null);
  if (payload && typeof payload === 'object') return payload;
  return {
    id: text(row.id),
    name: text(row.name),
    mime: text(row.mime),
    size: Number(row.size) || 0,
    kind: text(row.kind) as Attachment['kind'],
  };
}

export function accountFromRow(row: SqlRow): Account {
  const payload = parseJsonOr<Account | null>(row.payload, null);
  if (payload && typeof payload === 'object') return payload;
  const name = text(row.name);
  return {
    id: text(row.id),
    name,
    email: text(row.email),
    provider: text(row.provider) as Account['provider'],
    color: text(row.color),
    fromName: name,
  };
}

export function eventFromRow(row: SqlRow): Event {
  const payload = parseJsonOr<Event | null>(row.payload, null);
  if (payload && typeof payload === 'object') return payload;
  return {
    id: text(row.id),
    accountId: text(row.account_id),
    title: text(row.title),
    start: text(row.start),
    end: text(row.end),
    allDay: Number(row.all_day) !== 0,
    attendees: [],
    tint: text(row.tint),
    status: text(row.status) as Event['status'],
    ...(row.location != null ? { location: text(row.location) } : {}),
    ...(row.linked_message_id != null ? { linkedMessageId: text(row.linked_message_id) } : {}),
  };
}

export type MetaRecord = Omit<Mailbox, 'accounts' | 'messages' | 'events'> & {
  migratedFrom?: string;
  migratedAt?: string;
};

/** The mailbox without accounts, messages and events, in stored key order. */
export function metaOf(mailbox: Mailbox): MetaRecord {
  return {
    contacts: mailbox.contacts,
    labels: mailbox.labels,
    bundles: mailbox.bundles,
    rules: mailbox.rules,
    stamps: mailbox.stamps,
    ...(mailbox.signatures ? { signatures: mailbox.signatures } : {}),
    ...(mailbox.templates ? { templates: mailbox.templates } : {}),
    ...(mailbox.motifs ? { motifs: mailbox.motifs } : {}),
    ...(mailbox.boxes ? { boxes: mailbox.boxes } : {}),
    settings: mailbox.settings,
  };
}

export function assembleMailbox(meta: Partial<MetaRecord>, accounts: Account[], messages: Message[], events: Event[]): Mailbox {
  return {
    accounts,
    contacts: meta.contacts ?? [],
    messages,
    labels: meta.labels ?? [],
    bundles: meta.bundles ?? [],
    events,
    rules: meta.rules ?? [],
    stamps: meta.stamps ?? [],
    ...(meta.signatures ? { signatures: meta.signatures } : {}),
    ...(meta.templates ? { templates: meta.templates } : {}),
    ...(meta.motifs ? { motifs: meta.motifs } : {}),
    ...(meta.boxes ? { boxes: meta.boxes } : {}),
    settings: meta.settings as Mailbox['settings'],
  };
}
