// Changes a fetch brought for messages this window already holds: a flag set, or a move,
// made by another client. Taken field by field, so that what the user changed here and
// has not pushed yet stays, and so that a later local change does not carry the old
// state back to the server.
import type { Mailbox, Message } from '../model/types';

/** The message fields a server change can reach. */
export const serverChangedFields = ['unread', 'starred', 'folder', 'boardLane', 'labels'] as const;
type Field = (typeof serverChangedFields)[number];

const same = (a: unknown, b: unknown) => a === b || JSON.stringify(a) === JSON.stringify(b);

export interface ServerChanges {
  /** The window's messages with the server's changes, where the user did not change that field here. */
  messages: Message[];
  /** The acknowledged versions with the server's changes: these are not to be pushed back. */
  acknowledged: Message[];
}

/**
 * For each message held here, acknowledged and fetched (ids in `skip` aside: a push that
 * overlapped the fetch may have written them after it read), the fields where the fetch
 * differs from what was acknowledged. Answers null when there are none.
 */
export function takeServerChanges(current: Mailbox, acknowledged: Mailbox, fetched: Mailbox, skip: ReadonlySet<string>): ServerChanges | null {
  const acked = new Map(acknowledged.messages.map((m) => [m.id, m]));
  const held = new Map(current.messages.map((m) => [m.id, m]));
  const messages: Message[] = [];
  const settled: Message[] = [];
  for (const server of fetched.messages) {
    if (skip.has(server.id)) continue;
    const was = acked.get(server.id);
    const mine = held.get(server.id);
    if (!was || !mine) continue;
    const changed = serverChangedFields.filter((field) => !same(was[field], server[field]));
    if (!changed.length) continue;
    const ack: Message = { ...was };
    const next: Message = { ...mine };
    let moved = false;
    for (const field of changed) {
      set(ack, field, server[field]);
      // The user's own change of this field, not pushed yet, wins.
      if (!same(mine[field], was[field])) continue;
      set(next, field, server[field]);
      moved = true;
    }
    settled.push(ack);
    if (moved) messages.push(next);
  }
  return settled.length ? { messages, acknowledged: settled } : null;
}

function set(message: Message, field: Field, value: Message[Field]) {
  if (value === undefined) delete (message as unknown as Record<string, unknown>)[field];
  else (message as unknown as Record<string, unknown>)[field] = value;
}
