// What a change did to a messages array, as the records it took away and those it brought:
// the kept views (folder order, statistics) patch these few instead of walking every message.
// A read mark or a move is noted by the code that made the array; an arrival, a delete or a
// sync merge is found as the stretch between the unchanged head and the unchanged tail.
import { notedReplacements } from './messageChanges';

export interface MessageDiff<T> {
  /** Records of the old array that are not in the new one at the same place. */
  removed: readonly T[];
  /** Records of the new array that were not in the old one at the same place, in array order. */
  added: readonly T[];
  /** Whether removed[i] and added[i] stand at the same position in their arrays (a record replaced in place). */
  paired: boolean;
}

const NONE = { removed: [], added: [], paired: true } as const;

/**
 * The records `after` took away from and brought to `before`; null when more than `limit`
 * records changed, where working the result out afresh costs no more than patching.
 */
export function messageDiff<T extends object>(before: readonly T[], after: readonly T[], limit: number): MessageDiff<T> | null {
  if (before === after) return NONE;
  const at = notedReplacements(before, after);
  if (at) {
    if (at.length > limit) return null;
    const removed: T[] = [];
    const added: T[] = [];
    for (const p of at) {
      if (before[p] === after[p]) continue;
      removed.push(before[p]);
      added.push(after[p]);
    }
    return { removed, added, paired: true };
  }
  const shorter = Math.min(before.length, after.length);
  let head = 0;
  while (head < shorter && before[head] === after[head]) head++;
  let tail = 0;
  while (tail < shorter - head && before[before.length - 1 - tail] === after[after.length - 1 - tail]) tail++;
  const gone = before.length - head - tail;
  const come = after.length - head - tail;
  if (gone + come > 2 * limit) return null;
  return { removed: before.slice(head, head + gone), added: after.slice(head, head + come), paired: gone === come };
}
