// The ids of a list of messages, kept beside the list: lists and records are never changed in
// place, so the set stays right for as long as the list stands. A list grown by a page of older
// mail takes its set over from the list it grew from instead of counting every id again.
import type { Message } from './types';

type Listed = Pick<Message, 'id'>;

const held = new WeakMap<readonly Listed[], Set<string>>();

/** The ids of `messages`. */
export function idsOf(messages: readonly Listed[]): ReadonlySet<string> {
  let ids = held.get(messages);
  if (!ids) {
    ids = new Set();
    for (const m of messages) ids.add(m.id);
    held.set(messages, ids);
  }
  return ids;
}

/**
 * The ids of `next`, which holds exactly the messages of `before` and `added`, in any order:
 * before's set, when it has one, moves over to `next` (before's is counted again if asked).
 */
export function idsGrown(before: readonly Listed[], next: readonly Listed[], added: readonly Listed[]): ReadonlySet<string> {
  const ids = held.get(before);
  if (!ids || before === next) return idsOf(next);
  held.delete(before);
  for (const m of added) ids.add(m.id);
  held.set(next, ids);
  return ids;
}

/** The messages among `messages` whose id is in `ids`, by id; nothing is walked when no id is asked for. */
export function messagesWithIds<M extends Listed>(messages: readonly M[], ids: Iterable<string>): Map<string, M> {
  const wanted = new Set(ids);
  const byId = new Map<string, M>();
  if (wanted.size) for (const m of messages) if (wanted.has(m.id)) byId.set(m.id, m);
  return byId;
}
