// Where each message stands in a messages array, by id: a change to one or a few messages (a
// read mark, a star) finds them without comparing every id. Made for an array once (the store
// does it as the mailbox loads) and handed on to the array a change makes when that change
// only replaced records in place (same ids at the same places).
type Identified = { readonly id: string };

const known = new WeakMap<readonly Identified[], ReadonlyMap<string, number>>();

/** Indexes an array; not when two of its messages share an id (an id would stand for one of them only). */
export function indexPositions(messages: readonly Identified[]): void {
  if (known.has(messages)) return;
  const at = new Map<string, number>();
  for (let i = 0; i < messages.length; i++) at.set(messages[i].id, i);
  if (at.size === messages.length) known.set(messages, at);
}

/** The index of an array, if it was made or handed on. */
export function knownPositions(messages: readonly Identified[]): ReadonlyMap<string, number> | undefined {
  return known.get(messages);
}

/** Hands the index of `before` on to `after`, which holds the same ids at the same places. */
export function handOnPositions(before: readonly Identified[], after: readonly Identified[]): void {
  const at = known.get(before);
  if (at) known.set(after, at);
}
