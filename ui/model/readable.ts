// What of a mailbox from outside the page (the database, a backup file) the page can read: a
// record whose fields have the wrong types would throw in every view that draws it, so it is
// left out and counted instead.
import type { Mailbox } from './types';

type Check = (value: unknown) => boolean;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const text: Check = (v) => typeof v === 'string';
const flag: Check = (v) => typeof v === 'boolean';
const num: Check = (v) => typeof v === 'number' && Number.isFinite(v);
const optional =
  (check: Check): Check =>
  (v) =>
    v === undefined || v === null || check(v);
const listOf =
  (check: Check): Check =>
  (v) =>
    Array.isArray(v) && v.every(check);
const shape =
  (fields: Record<string, Check>): Check =>
  (v) =>
    isObject(v) && Object.entries(fields).every(([name, check]) => check(v[name]));

const person = shape({ name: text, email: text, id: optional(text), hue: optional(num) });
const attachment = shape({ id: text, name: text, mime: text, size: optional(num), preview: optional(text), file: optional(text) });
const inlinePart = shape({ id: text, name: text, mime: text, data: text });

const message = shape({
  id: text,
  accountId: text,
  threadId: text,
  from: person,
  to: listOf(person),
  cc: listOf(person),
  bcc: optional(listOf(person)),
  replyTo: optional(listOf(person)),
  subject: text,
  preview: text,
  body: listOf(text),
  html: optional(text),
  date: text,
  unread: flag,
  starred: flag,
  priority: text,
  folder: text,
  labels: listOf(text),
  attachments: listOf(attachment),
  inline: optional(listOf(inlinePart)),
  boardLane: optional(text),
  stamps: optional(listOf(text)),
  boxId: optional(text),
});

const account = shape({ id: text, name: text, email: text, provider: text, color: optional(text), fromName: optional(text) });

const event = shape({
  id: text,
  accountId: optional(text),
  title: text,
  start: text,
  end: text,
  allDay: flag,
  attendees: listOf(person),
  optionalAttendees: optional(listOf(person)),
  organizer: optional(person),
  location: optional(text),
  description: optional(text),
  attachments: optional(listOf(attachment)),
  tint: optional(text),
  status: text,
});

const contact = shape({ id: text, name: text, email: text });
const named = shape({ id: text, name: text });
const signature = shape({ id: text, name: text, body: text, inline: optional(listOf(inlinePart)) });
const template = shape({ id: text, name: text, subject: text, body: text });
const label = shape({ id: text, name: text, color: optional(text) });
const rule = shape({ id: text, name: text, enabled: flag, conditions: listOf(isObject), actions: listOf(isObject) });

const lists = {
  accounts: account,
  messages: message,
  events: event,
  contacts: contact,
  labels: label,
  bundles: named,
  rules: rule,
  stamps: named,
  signatures: signature,
  templates: template,
  motifs: named,
  boxes: named,
} satisfies Partial<Record<keyof Mailbox, Check>>;

export type RecordList = keyof typeof lists;

/** How many records of each list were left out; empty when every one could be read. */
export type Unreadable = Partial<Record<RecordList, number>>;

export const unreadableCount = (skipped: Unreadable) => Object.values(skipped).reduce((n, c) => n + (c ?? 0), 0);

/**
 * The mailbox with only the records the page can read; a list that is not a list reads as empty
 * (one the mailbox may lack stays absent). Answers the same mailbox when everything was readable.
 */
export function readableMailbox(mailbox: Mailbox): { mailbox: Mailbox; skipped: Unreadable } {
  const stored = mailbox as unknown as Record<string, unknown>;
  const skipped: Unreadable = {};
  let out: Record<string, unknown> | null = null;
  for (const [name, check] of Object.entries(lists) as [RecordList, Check][]) {
    const value = stored[name];
    const required = name !== 'signatures' && name !== 'templates' && name !== 'motifs' && name !== 'boxes';
    if (value === undefined && !required) continue;
    const list = Array.isArray(value) ? value : [];
    const kept = list.filter(check);
    const dropped = (Array.isArray(value) ? 0 : value === undefined || value === null ? 0 : 1) + list.length - kept.length;
    if (dropped) skipped[name] = dropped;
    if (kept.length !== list.length || !Array.isArray(value)) (out ??= { ...stored })[name] = kept;
  }
  if (!isObject(stored.settings)) (out ??= { ...stored }).settings = {};
  return { mailbox: (out ?? stored) as unknown as Mailbox, skipped };
}

/** A mailbox from a file that holds records the page cannot read: nothing of it was taken. */
export class UnreadableRecords extends Error {
  constructor(readonly skipped: Unreadable) {
    super(`unreadable records: ${JSON.stringify(skipped)}`);
    this.name = 'UnreadableRecords';
  }
}
