// Which records a change replaced in place, noted by the code that made the new array: the
// views that follow a list of messages (folder views, desk periods, counts) patch those few
// records instead of walking every message to find them. Nothing depends on a note being
// there: without one, or with the trail broken, the two arrays are compared.

interface Step {
  before: readonly object[];
  /** Positions whose record was replaced; every other position holds the same record. */
  at: readonly number[];
}

const steps = new WeakMap<readonly object[], Step>();

/** How many noted steps are followed back before the arrays are compared instead. */
const TRAIL = 16;

/**
 * Notes that `after` is `before` with the records at `at` replaced (same length, same ids in
 * the same places); every other position must hold the very same record.
 */
export function noteReplaced<T extends object>(before: readonly T[], after: readonly T[], at: readonly number[]): void {
  if (before === after) return;
  steps.set(after, { before, at });
  // Each note holds its `before` alive: the list TRAIL steps back lets go of its own, so a
  // session of thousands of changes keeps at most TRAIL old arrays, not all of them.
  let list: readonly object[] = after;
  for (let i = 0; i < TRAIL; i++) {
    const step = steps.get(list);
    if (!step) return;
    list = step.before;
  }
  steps.delete(list);
}

/** The positions noted as replaced between `before` and `after`, ascending; null when no noted trail leads back. */
export function notedReplacements(before: readonly object[], after: readonly object[]): readonly number[] | null {
  return before === after ? [] : noted(before, after);
}

function noted(before: readonly object[], after: readonly object[]): number[] | null {
  const at = new Set<number>();
  let list = after;
  for (let i = 0; i < TRAIL && list !== before; i++) {
    const step = steps.get(list);
    if (!step) return null;
    for (const p of step.at) at.add(p);
    list = step.before;
  }
  return list === before ? [...at].sort((a, b) => a - b) : null;
}

/**
 * The positions at which `after` holds another record than `before`, ascending, when `after`
 * is `before` with records replaced in place (same length, same id at every position); null
 * when the lists differ otherwise. A position listed may hold an equal record, never the reverse.
 */
export function replacedPositions<T extends { id: string }>(before: readonly T[], after: readonly T[]): readonly number[] | null {
  if (before === after) return [];
  if (before.length !== after.length) return null;
  const known = noted(before, after);
  if (known) return known;
  const at: number[] = [];
  for (let i = 0; i < before.length; i++) {
    const a = before[i];
    const b = after[i];
    if (a === b) continue;
    if (a.id !== b.id) return null;
    at.push(i);
  }
  return at;
}
