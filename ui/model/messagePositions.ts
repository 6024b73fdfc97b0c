// Where each record of a messages array stands, by id: a read mark or a star finds its one
// message by lookup instead of walking tens of thousands of records (a cache miss or two per
// record). Made once for an array and handed on along changes that replace records in place
// (same ids at the same places, see messageChanges.ts), so a session of marks makes it once.

type Positions = ReadonlyMap<string, number>;

// null: the array holds an id twice, so an id does not tell one place
const known = new WeakMap<readonly object[], Positions | null>();

/** The position of each id in `messages`; null when some id stands at more than one place. */
export function messagePositions(messages: readonly { id: string }[]): Positions | null {
  let positions = known.get(messages);
  if (positions === undefined) {
    const made = new Map<string, number>();
    for (let i = 0; i < messages.length; i++) made.set(messages[i].id, i);
    positions = made.size === messages.length ? made : null;
    known.set(messages, positions);
  }
  return positions;
}

/** The positions of `messages` if made already (undefined if not): a change of a few ids looks them up only then. */
export const knownPositions = (messages: readonly object[]): Positions | null | undefined => known.get(messages);

/** The positions of `before`'s ids, if made, for `after`: the same ids at the same places. */
export function carryPositions(before: readonly object[], after: readonly object[]): void {
  const positions = known.get(before);
  if (positions !== undefined && !known.has(after)) known.set(after, positions);
}

/** Whether the positions of `messages` are made already. */
export const hasPositions = (messages: readonly object[]): boolean => known.has(messages);
