// A load's rows, read as lists of values, to records. A full load builds tens of
// thousands of messages: each is one record of its columns with its parsed
// payload laid over them, with no record of keys per row, no sender built only
// to be replaced and one sender record for the letters of the same sender.
import type { Attachment, Message, Person } from '../model/types';
import { attachmentFromRow, messageColumns, messageFromRow, senderFromColumns } from './rows';
import type { SqlRow, SqlValue } from './sql';

/** The columns a load reads of `messages`, in `messageColumns` order. */
export const messageSelect = `SELECT ${messageColumns.join(', ')} FROM messages`;

/** The columns a load asks the service to send as objects: parsed once, with the answer. */
export const objectColumns = ['payload'] as const;

const at = Object.fromEntries(messageColumns.map((column, i) => [column, i])) as Record<(typeof messageColumns)[number], number>;

function text(value: SqlValue | undefined): string {
  return typeof value === 'string' ? value : value == null ? '' : String(value);
}

function parsedObject(value: SqlValue | undefined): Record<string, unknown> | null | undefined {
  // Read as part of the answer: the service sends a column that holds a JSON object as that object.
  if (value !== null && typeof value === 'object') return value;
  if (typeof value !== 'string') return null;
  try {
    const parsed: unknown = JSON.parse(value);
    // A list or other value is laid over the columns as `messageFromRow` does it.
    return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : undefined;
  } catch {
    return null;
  }
}

function asRow(values: readonly SqlValue[], columns: readonly string[]): SqlRow {
  const row: SqlRow = {};
  columns.forEach((column, i) => {
    row[column] = values[i];
  });
  return row;
}

/** The body column's paragraphs (split at blank lines); most letters' text is one paragraph or a few. */
function paragraphs(body: string): string[] {
  if (!body) return [''];
  return body.indexOf('\n\n') === -1 ? [body] : body.split(/\n{2,}/);
}

/**
 * The sender its columns give back, the same record for every letter of one load from the
 * same name and address (`senders`, by address): a load's tens of thousands of letters come
 * from a few hundred senders.
 */
function sender(name: string, email: string, senders: Map<string, Person> | undefined): Person {
  const known = senders?.get(email);
  if (known && known.name === name) return known;
  const made = senderFromColumns(name, email);
  senders?.set(email, made);
  return made;
}

const noPayload: Record<string, unknown> = Object.freeze({}) as Record<string, unknown>;

/**
 * `messageFromRow` of a row read as values in `messageColumns` order: the
 * columns' message with the payload laid over it, then the given labels and
 * attachments. Equal to it field by field.
 */
export function messageFromValues(values: readonly SqlValue[], attachments: Attachment[], labels: string[], senders?: Map<string, Person>): Message {
  const payload = parsedObject(values[at.payload]);
  if (payload === undefined) return messageFromRow(asRow(values, messageColumns), attachments, labels);
  const p = payload ?? noPayload;
  // One record with every field in place: a parsed payload grown field by field would
  // reallocate its property store several times per message of a load.
  const m: Record<string, unknown> = {
    // Only fields the payload lacks come from the columns.
    id: p.id !== undefined ? p.id : text(values[at.id]),
    accountId: p.accountId !== undefined ? p.accountId : text(values[at.account_id]),
    threadId: p.threadId !== undefined ? p.threadId : text(values[at.thread_id]),
    // A payload leaves out the sender its columns give back; a row without one (the oldest form) reads as it always did.
    from:
      p.from !== undefined
        ? p.from
        : payload
          ? sender(text(values[at.from_name]), text(values[at.from_email]), senders)
          : { id: text(values[at.from_email]), name: text(values[at.from_name]), email: text(values[at.from_email]), hue: 0 },
    to: p.to !== undefined ? p.to : [],
    cc: p.cc !== undefined ? p.cc : [],
    bcc: p.bcc !== undefined ? p.bcc : [],
    subject: p.subject !== undefined ? p.subject : text(values[at.subject]),
    preview: p.preview !== undefined ? p.preview : text(values[at.preview]),
    body: p.body !== undefined ? p.body : paragraphs(text(values[at.body])),
    date: p.date !== undefined ? p.date : text(values[at.date]),
    unread: p.unread !== undefined ? p.unread : Number(values[at.unread]) !== 0,
    starred: p.starred !== undefined ? p.starred : Number(values[at.starred]) !== 0,
    priority: p.priority !== undefined ? p.priority : text(values[at.priority]),
    folder: p.folder !== undefined ? p.folder : text(values[at.folder]),
    labels,
    attachments,
    boardLane: p.boardLane !== undefined ? p.boardLane : text(values[at.board_lane]),
    trackingBlocked: p.trackingBlocked !== undefined ? p.trackingBlocked : Number(values[at.tracking_blocked]) || 0,
    isNewsletter: p.isNewsletter !== undefined ? p.isNewsletter : Number(values[at.is_newsletter]) !== 0,
  };
  if (p.bundleId !== undefined) m.bundleId = p.bundleId;
  else if (values[at.bundle_id]) m.bundleId = text(values[at.bundle_id]);
  // The payload's other fields as they are (a parsed "__proto__" stays a field of its own).
  for (const key in p) {
    if (Object.prototype.hasOwnProperty.call(m, key)) continue;
    if (key === '__proto__') Object.defineProperty(m, key, { value: p[key], enumerable: true, writable: true, configurable: true });
    else m[key] = p[key];
  }
  return m as unknown as Message;
}

/** The columns a load reads of `attachments`, the message id first. */
export const attachmentColumns = ['message_id', 'id', 'name', 'mime', 'size', 'kind', 'payload'] as const;

/** Attachments read as values in `attachmentColumns` order, by message id in the order read. */
export function attachmentsByMessage(rows: readonly SqlValue[][]): Map<string, Attachment[]> {
  const out = new Map<string, Attachment[]>();
  for (const values of rows) {
    const attachment = attachmentFromRow(asRow(values, attachmentColumns));
    const key = text(values[0]);
    const list = out.get(key);
    if (list) list.push(attachment);
    else out.set(key, [attachment]);
  }
  return out;
}

/** Label rows read as [message id, label id], by message id in the order read. */
export function labelsByMessage(rows: readonly SqlValue[][]): Map<string, string[]> {
  const out = new Map<string, string[]>();
  for (const [messageId, labelId] of rows) {
    const key = text(messageId);
    const list = out.get(key);
    if (list) list.push(text(labelId));
    else out.set(key, [text(labelId)]);
  }
  return out;
}
