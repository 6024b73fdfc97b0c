// A load's rows, read as lists of values, to records. A full load builds tens of
// thousands of messages: each is made from its parsed payload with the columns
// filled in, with no record of keys per row, no second copy of the message and
// no sender built only to be replaced.
import type { Attachment, Message } from '../model/types';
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

/**
 * `messageFromRow` of a row read as values in `messageColumns` order: the
 * columns' message with the payload laid over it, then the given labels and
 * attachments. Equal to it field by field.
 */
export function messageFromValues(values: readonly SqlValue[], attachments: Attachment[], labels: string[]): Message {
  const payload = parsedObject(values[at.payload]);
  if (payload === undefined) return messageFromRow(asRow(values, messageColumns), attachments, labels);
  const m = (payload ?? {}) as Record<string, unknown>;
  const email = text(values[at.from_email]);
  const body = text(values[at.body]);
  // Only fields the payload lacks come from the columns.
  if (m.id === undefined) m.id = text(values[at.id]);
  if (m.accountId === undefined) m.accountId = text(values[at.account_id]);
  if (m.threadId === undefined) m.threadId = text(values[at.thread_id]);
  if (m.from === undefined) {
    const name = text(values[at.from_name]);
    // A payload leaves out the sender its columns give back; a row without one (the oldest form) reads as it always did.
    m.from = payload ? senderFromColumns(name, email) : { id: email, name, email, hue: 0 };
  }
  if (m.to === undefined) m.to = [];
  if (m.cc === undefined) m.cc = [];
  if (m.bcc === undefined) m.bcc = [];
  if (m.subject === undefined) m.subject = text(values[at.subject]);
  if (m.preview === undefined) m.preview = text(values[at.preview]);
  if (m.body === undefined) m.body = body ? body.split(/\n{2,}/) : [''];
  if (m.date === undefined) m.date = text(values[at.date]);
  if (m.unread === undefined) m.unread = Number(values[at.unread]) !== 0;
  if (m.starred === undefined) m.starred = Number(values[at.starred]) !== 0;
  if (m.priority === undefined) m.priority = text(values[at.priority]);
  if (m.folder === undefined) m.folder = text(values[at.folder]);
  if (m.boardLane === undefined) m.boardLane = text(values[at.board_lane]);
  if (m.trackingBlocked === undefined) m.trackingBlocked = Number(values[at.tracking_blocked]) || 0;
  if (m.isNewsletter === undefined) m.isNewsletter = Number(values[at.is_newsletter]) !== 0;
  if (m.bundleId === undefined && values[at.bundle_id]) m.bundleId = text(values[at.bundle_id]);
  m.labels = labels;
  m.attachments = attachments;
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
