import { messageDiff } from '../../model/messageDiff';
import type { MessageShape } from '../shapes';

export interface LabelCounts {
  list: readonly MessageShape[];
  counts: ReadonlyMap<string, number>;
}

/**
 * Messages per label over `list`; patched from `before` when the list is the records of
 * `before.list` but a few taken away, brought or replaced (a read mark, a label flipped, a page
 * of older mail), so a change counts only what it touched.
 */
export function labelCounts(list: readonly MessageShape[], before?: LabelCounts | null): LabelCounts {
  const diff = before ? messageDiff(before.list, list, Math.max(64, list.length >> 3)) : null;
  if (before && diff) {
    if (before.list === list) return before;
    const { removed, added, paired } = diff;
    let counts: Map<string, number> | null = null;
    const count = (ids: readonly string[], by: 1 | -1) => {
      if (ids.length === 0) return;
      counts ??= new Map(before.counts);
      for (const id of ids) {
        const n = (counts.get(id) ?? 0) + by;
        if (n > 0) counts.set(id, n);
        else counts.delete(id);
      }
    };
    // a record replaced with its very labels changes no count
    const kept = (i: number) => paired && removed[i].labels === added[i].labels;
    for (let i = 0; i < removed.length; i++) if (!kept(i)) count(removed[i].labels, -1);
    for (let i = 0; i < added.length; i++) if (!kept(i)) count(added[i].labels, 1);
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
