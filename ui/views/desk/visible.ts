import { replacedPositions } from '../../model/messageChanges';
import type { MessageShape } from '../shapes';

export interface LabelCounts {
  list: readonly MessageShape[];
  counts: ReadonlyMap<string, number>;
}

/**
 * Messages per label over `list`; patched from `before` when the list is the same records but
 * a few replaced in place (a read mark, a label flipped), so a change counts only what it touched.
 */
export function labelCounts(list: readonly MessageShape[], before?: LabelCounts | null): LabelCounts {
  const at = before ? replacedPositions(before.list, list) : null;
  if (before && at) {
    if (at.length === 0) return before.list === list ? before : { list, counts: before.counts };
    let counts: Map<string, number> | null = null;
    for (const i of at) {
      const was = before.list[i].labels;
      const now = list[i].labels;
      if (was === now) continue;
      counts ??= new Map(before.counts);
      for (const id of was) {
        const n = (counts.get(id) ?? 0) - 1;
        if (n > 0) counts.set(id, n);
        else counts.delete(id);
      }
      for (const id of now) counts.set(id, (counts.get(id) ?? 0) + 1);
    }
    return { list, counts: counts ?? before.counts };
  }
  const counts = new Map<string, number>();
  for (const m of list) for (const id of m.labels) counts.set(id, (counts.get(id) ?? 0) + 1);
  return { list, counts };
}

/** Labels used in the folder view without the label filter, in mailbox order, plus the active one. */
export function labelChips<L extends { id: string }>(
  labels: readonly L[],
  counts: ReadonlyMap<string, number>,
  active: string | null,
): { label: L; count: number }[] {
  return labels.filter((l) => counts.has(l.id) || l.id === active).map((label) => ({ label, count: counts.get(label.id) ?? 0 }));
}
