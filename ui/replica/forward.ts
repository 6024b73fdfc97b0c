// Changes a letter or compose window forwards to the main window. Each change says what
// changed, so that the main window applies only that (idempotently) and never reverts
// edits it made meanwhile to other fields or other records.
import type { Mailbox, Message, PendingOp } from '../model/types';
import { isMessageShape, metaFieldsOf } from './ops';

const json = (value: unknown) => (value === undefined ? undefined : JSON.stringify(value));

/** The lists of the mailbox whose records carry an id: forwarded record by record. */
export const keyedLists = ['accounts', 'contacts', 'labels', 'bundles', 'events', 'rules', 'stamps', 'signatures', 'templates', 'motifs', 'boxes'] as const;
export type KeyedList = (typeof keyedLists)[number];

export interface ListChange {
  put: { id: string }[];
  drop: string[];
}

/** A forwarded operation: a `PendingOp` with the extent of the change. */
export type ForwardOp =
  | { kind: 'put'; message: Message; fields?: (keyof Message)[] }
  | { kind: 'drop'; id: string }
  | { kind: 'meta'; fields: Partial<Omit<Mailbox, 'messages'>>; lists?: Partial<Record<KeyedList, ListChange>>; settings?: string[] };

function listChange(before: readonly { id: string }[] = [], after: readonly { id: string }[] = []): ListChange | null {
  const old = new Map(before.map((item) => [item.id, item]));
  const put: { id: string }[] = [];
  for (const item of after) {
    const was = old.get(item.id);
    if (was !== item && json(was) !== json(item)) put.push(item);
    old.delete(item.id);
  }
  const drop = [...old.keys()];
  return put.length || drop.length ? { put, drop } : null;
}

/** Every change from the window's loaded mailbox to its current one. */
export function forwardOps(base: Mailbox, current: Mailbox): ForwardOp[] {
  const ops: ForwardOp[] = [];
  const known = new Map(base.messages.map((m) => [m.id, m]));
  const fresh: Message[] = [];
  for (const message of current.messages) {
    const before = known.get(message.id);
    known.delete(message.id);
    if (!before) {
      fresh.push(message);
      continue;
    }
    if (before === message) continue;
    const keys = new Set([...Object.keys(before), ...Object.keys(message)]) as Set<keyof Message>;
    const fields = [...keys].filter((k) => before[k] !== message[k] && json(before[k]) !== json(message[k]));
    if (fields.length) ops.push({ kind: 'put', message, fields });
  }
  for (let i = fresh.length - 1; i >= 0; i--) ops.push({ kind: 'put', message: fresh[i] });
  for (const id of known.keys()) ops.push({ kind: 'drop', id });

  const lists: Partial<Record<KeyedList, ListChange>> = {};
  for (const name of keyedLists) {
    const change = listChange(base[name] as { id: string }[] | undefined, current[name] as { id: string }[] | undefined);
    if (change) lists[name] = change;
  }
  const settings = Object.keys({ ...base.settings, ...current.settings }).filter(
    (k) => json((base.settings as unknown as Record<string, unknown>)[k]) !== json((current.settings as unknown as Record<string, unknown>)[k]),
  );
  if (Object.keys(lists).length || settings.length) {
    ops.push({ kind: 'meta', fields: metaFieldsOf(current), lists, settings });
  }
  return ops;
}

const listNames = new Set<string>(keyedLists);

/** A well-formed forwarded operation (anything else from another window is refused). */
export function isForwardOp(value: unknown): value is ForwardOp {
  if (!value || typeof value !== 'object') return false;
  const op = value as Record<string, unknown>;
  if (op.kind === 'drop') return typeof op.id === 'string' && op.id !== '';
  if (op.kind === 'put') {
    return isMessageShape(op.message) && (op.fields === undefined || (Array.isArray(op.fields) && op.fields.every((f) => typeof f === 'string')));
  }
  if (op.kind === 'meta') {
    if (!op.fields || typeof op.fields !== 'object' || Array.isArray(op.fields)) return false;
    if (op.settings !== undefined && !(Array.isArray(op.settings) && op.settings.every((s) => typeof s === 'string'))) return false;
    if (op.lists === undefined) return true;
    if (!op.lists || typeof op.lists !== 'object') return false;
    return Object.entries(op.lists as Record<string, unknown>).every(([name, change]) => {
      const c = change as ListChange;
      return (
        listNames.has(name) &&
        !!c &&
        Array.isArray(c.put) &&
        Array.isArray(c.drop) &&
        c.put.every((item) => !!item && typeof item === 'object' && typeof item.id === 'string') &&
        c.drop.every((id) => typeof id === 'string')
      );
    });
  }
  return false;
}

export function parseForwardOps(payload: unknown): ForwardOp[] | null {
  if (!Array.isArray(payload) || payload.length === 0) return null;
  return payload.every(isForwardOp) ? (payload as ForwardOp[]) : null;
}

function applyList<T extends { id: string }>(list: readonly T[] = [], change: ListChange): T[] {
  const drop = new Set(change.drop);
  const out = list.filter((item) => !drop.has(item.id));
  for (const item of change.put as T[]) {
    const at = out.findIndex((x) => x.id === item.id);
    if (at >= 0) out[at] = item;
    else out.push(item);
  }
  return out;
}

/**
 * Applies forwarded operations to the main window's mailbox. `settingsFrom` decides which
 * settings keys another window may change. Applying the same list twice changes nothing more.
 */
export function applyForwarded<M extends Mailbox>(mailbox: M, ops: readonly ForwardOp[], settingsFrom: (key: string) => boolean): M {
  let out: M = mailbox;
  for (const op of ops) {
    if (op.kind === 'drop') {
      if (out.messages.some((m) => m.id === op.id)) out = { ...out, messages: out.messages.filter((m) => m.id !== op.id) };
    } else if (op.kind === 'put') {
      const at = out.messages.findIndex((m) => m.id === op.message.id);
      const messages = out.messages.slice();
      if (at < 0) messages.unshift(op.message);
      else if (op.fields) {
        const patched: Record<string, unknown> = { ...messages[at] };
        for (const field of op.fields) {
          if (op.message[field] === undefined) delete patched[field];
          else patched[field] = op.message[field];
        }
        if (json(patched) === json(messages[at])) continue;
        messages[at] = patched as unknown as Message;
      } else {
        if (json(messages[at]) === json(op.message)) continue;
        messages[at] = op.message;
      }
      out = { ...out, messages };
    } else {
      let next: M = out;
      const lists = op.lists ?? {};
      for (const [name, change] of Object.entries(lists) as [KeyedList, ListChange][]) {
        const before = (next[name] ?? []) as { id: string }[];
        const after = applyList(before, change);
        if (json(after) !== json(before)) next = { ...next, [name]: after };
      }
      const keys = (op.settings ?? []).filter(settingsFrom);
      const incoming = op.fields.settings as unknown as Record<string, unknown> | undefined;
      if (incoming && keys.length) {
        const settings = { ...(next.settings as unknown as Record<string, unknown>) };
        let changed = false;
        for (const key of keys) {
          if (json(settings[key]) !== json(incoming[key])) {
            settings[key] = incoming[key];
            changed = true;
          }
        }
        if (changed) next = { ...next, settings: settings as unknown as M['settings'] };
      }
      out = next;
    }
  }
  return out;
}

export type { PendingOp };
