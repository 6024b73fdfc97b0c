// The order of the mail inside an open box: with piles, the threads that hold more
// than one letter first (latest, then the earlier ones from the oldest), then the rest.
import type { Message } from './types';

const newestFirst = (a: Message, b: Message) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0);

export function boxOrder(messages: readonly Message[], pileThreads: boolean): Message[] {
  const sorted = [...messages].sort(newestFirst);
  if (!pileThreads) return sorted;
  const threads = new Map<string, Message[]>();
  for (const m of sorted) {
    const key = `${m.accountId}\u0000${m.threadId}`;
    threads.set(key, [...(threads.get(key) ?? []), m]);
  }
  const piles = [...threads.values()].filter((t) => t.length > 1);
  const piled = piles.flatMap(([latest, ...earlier]) => [latest, ...earlier.reverse()]);
  const inPile = new Set(piled.map((m) => m.id));
  return [...piled, ...sorted.filter((m) => !inPile.has(m.id))];
}
