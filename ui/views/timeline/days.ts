import { groupThreads, type ThreadGroupShape } from '../desk/grouping';
import type { MessageShape } from '../shapes';

/** Threads grouped by the day label of their latest message, in order of first appearance. */
export function timelineDays<M extends MessageShape>(
  messages: readonly M[],
  dayLabel: (iso: string) => string,
): { label: string; threads: ThreadGroupShape<M>[] }[] {
  const days: { label: string; threads: ThreadGroupShape<M>[] }[] = [];
  const byLabel = new Map<string, ThreadGroupShape<M>[]>();
  for (const thread of groupThreads(messages)) {
    const label = dayLabel(thread.latest.date);
    let list = byLabel.get(label);
    if (!list) {
      list = [];
      byLabel.set(label, list);
      days.push({ label, threads: list });
    }
    list.push(thread);
  }
  return days;
}
