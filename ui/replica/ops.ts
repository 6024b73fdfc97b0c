// The difference between the acknowledged mailbox and the current one, and its application.
import { noteReplaced } from '../model/messageChanges';
import type { Mailbox, Message, PendingOp } from '../model/types';

export type { PendingOp };

/** A put of fields no server keeps (draft text, scan verdicts, send back-off): saved here, never sent. */
export const isLocalPut = (op: PendingOp): boolean => op.kind === 'put' && op.local === true;

export const syncedMessageFields = [
  'unread',
  'starred',
  'priority',
  'folder',
  'labels',
  'boardLane',
  'snoozedUntil',
  'dispatch',
  'stamps',
  'subject',
  'preview',
] as const satisfies readonly (keyof Message)[];

const json = (value: unknown) => (value === undefined ? undefined : JSON.stringify(value));

export function sameSyncedFields(a: Message, b: Message): boolean {
  if (a === b) return true;
  return syncedMessageFields.every((field) => json(a[field]) === json(b[field]));
}

export type MetaFields = Omit<Mailbox, 'messages'>;

export function metaFieldsOf(mailbox: Mailbox): MetaFields {
  const { messages: _messages, ...rest } = mailbox;
  return rest;
}

export function metaChanged(acknowledged: Mailbox, current: Mailbox): boolean {
  const before = acknowledged as unknown as Record<string, unknown>;
  const after = current as unknown as Record<string, unknown>;
  return Object.keys(after).some((key) => key !== 'messages' && after[key] !== before[key] && json(after[key]) !== json(before[key]));
}

// Parts handed on unchanged are the very same values, so most of a message compares by identity;
// a draft carrying megabytes of data URLs is never turned into text to be compared.
function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    const other = b as unknown[];
    return a.length === other.length && a.every((item, i) => sameValue(item, other[i]));
  }
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  const keys = Object.keys(x).filter((k) => x[k] !== undefined);
  return keys.length === Object.keys(y).filter((k) => y[k] !== undefined).length && keys.every((k) => sameValue(x[k], y[k]));
}

export function sameMessage(a: Message, b: Message): boolean {
  return sameValue(a, b);
}

export function diffMailboxes(acknowledged: Mailbox, current: Mailbox): PendingOp[] {
  const known = new Map<string, Message>();
  for (const message of acknowledged.messages) known.set(message.id, message);
  const ops: PendingOp[] = [];
  const fresh: Message[] = [];
  for (const message of current.messages) {
    const before = known.get(message.id);
    if (before) {
      if (!sameSyncedFields(before, message)) ops.push({ kind: 'put', message });
      else if (!sameMessage(before, message)) ops.push({ kind: 'put', message, local: true });
      known.delete(message.id);
    } else {
      fresh.push(message);
    }
  }
  for (let i = fresh.length - 1; i >= 0; i--) ops.push({ kind: 'put', message: fresh[i] });
  // A message whose account left the mailbox in this change leaves this computer only:
  // removing an account never deletes its mail on the server.
  const accounts = new Set(current.accounts.map((a) => a.id));
  for (const [id, message] of known) {
    ops.push(accounts.has(message.accountId) ? { kind: 'drop', id } : { kind: 'drop', id, local: true });
  }
  if (metaChanged(acknowledged, current)) ops.push({ kind: 'meta', fields: metaFieldsOf(current) });
  return ops;
}

export function applyOps<M extends Mailbox>(mailbox: M, ops: readonly PendingOp[]): M {
  let out: M = mailbox;
  for (const op of ops) {
    if (op.kind === 'drop') {
      if (out.messages.some((m) => m.id === op.id)) out = { ...out, messages: out.messages.filter((m) => m.id !== op.id) };
    } else if (op.kind === 'meta') {
      out = { ...out, ...op.fields, messages: out.messages } as M;
    } else {
      const at = out.messages.findIndex((m) => m.id === op.message.id);
      const messages = out.messages.slice();
      if (at >= 0) {
        messages[at] = op.message;
        // Noted, so that the store writes that one record without walking the list.
        noteReplaced(out.messages, messages, [at]);
      } else messages.unshift(op.message);
      out = { ...out, messages };
    }
  }
  return out;
}

export interface Tally {
  added: number;
  changed: number;
  removed: number;
}

export function tallyOps(mailbox: Mailbox, ops: readonly PendingOp[]): Tally {
  const ids = new Set(mailbox.messages.map((m) => m.id));
  const tally: Tally = { added: 0, changed: 0, removed: 0 };
  for (const op of ops) {
    if (op.kind === 'drop') {
      if (ids.delete(op.id)) tally.removed++;
    } else if (op.kind === 'put') {
      if (ids.has(op.message.id)) tally.changed++;
      else {
        tally.added++;
        ids.add(op.message.id);
      }
    }
  }
  return tally;
}

/** A well-formed pending operation (what another window may send us). */
export function isPendingOp(value: unknown): value is PendingOp {
  if (!value || typeof value !== 'object') return false;
  const op = value as Record<string, unknown>;
  if (op.kind === 'drop') return typeof op.id === 'string' && op.id !== '';
  if (op.kind === 'meta') return !!op.fields && typeof op.fields === 'object' && !Array.isArray(op.fields);
  if (op.kind === 'put') return isMessageShape(op.message);
  return false;
}

export function isMessageShape(value: unknown): value is Message {
  if (!value || typeof value !== 'object') return false;
  const m = value as Record<string, unknown>;
  return (
    typeof m.id === 'string' &&
    m.id !== '' &&
    typeof m.accountId === 'string' &&
    typeof m.threadId === 'string' &&
    typeof m.folder === 'string' &&
    typeof m.date === 'string' &&
    typeof m.subject === 'string' &&
    typeof m.unread === 'boolean' &&
    Array.isArray(m.labels) &&
    Array.isArray(m.body) &&
    Array.isArray(m.attachments) &&
    !!m.from &&
    typeof m.from === 'object'
  );
}
