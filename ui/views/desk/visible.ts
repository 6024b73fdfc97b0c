import type { MessageShape } from '../shapes';

export interface ViewFilter {
  folder: string;
  query: string;
  accountId: string;
  labelFilter: string | null;
}

/** The messages a mail view shows: account, folder (starred across folders), label and search text; newest first. */
export function visibleMessages<M extends MessageShape>(messages: readonly M[], f: ViewFilter): M[] {
  const q = f.query.trim().toLowerCase();
  const out = messages.filter((m) => {
    if (f.accountId && m.accountId !== f.accountId) return false;
    if (f.folder === 'starred' ? !m.starred : m.folder !== f.folder) return false;
    if (f.labelFilter && !m.labels.includes(f.labelFilter)) return false;
    if (q && !`${m.from.name} ${m.from.email} ${m.subject} ${m.preview}`.toLowerCase().includes(q)) return false;
    return true;
  });
  return out.sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
}

/** Labels used in the folder view without the label filter, in mailbox order, plus the active one. */
export function labelChips<L extends { id: string }>(
  labels: readonly L[],
  unfiltered: readonly MessageShape[],
  active: string | null,
): { label: L; count: number }[] {
  const counts = new Map<string, number>();
  for (const m of unfiltered) for (const id of m.labels) counts.set(id, (counts.get(id) ?? 0) + 1);
  return labels.filter((l) => counts.has(l.id) || l.id === active).map((label) => ({ label, count: counts.get(label.id) ?? 0 }));
}
