import type { MessageShape } from '../shapes';

/** Labels used in the folder view without the label filter, in mailbox order, plus the active one. */
export function labelChips<L extends { id: string }>(
  labels: readonly L[],
  unfiltered: readonly MessageShape[],
  active: string | null,
): { label: L; count: number }[] {
  // no label to show: nothing to count over the whole folder
  if (labels.length === 0) return [];
  const counts = new Map<string, number>();
  for (const m of unfiltered) for (const id of m.labels) counts.set(id, (counts.get(id) ?? 0) + 1);
  return labels.filter((l) => counts.has(l.id) || l.id === active).map((label) => ({ label, count: counts.get(label.id) ?? 0 }));
}
