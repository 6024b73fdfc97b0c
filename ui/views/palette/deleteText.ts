import { messagesWithIds } from '../../model/messageIds';

/** What the burn dialog says, counted over the listed messages that still exist. */
export function burnSummary<M extends { id: string; subject: string }>(
  ids: readonly string[],
  messages: readonly M[],
): { count: number; bodyKey: 'trash.burnOne' | 'trash.burnMany'; subjects: string[]; more: number } {
  const byId = messagesWithIds(messages, ids);
  const existing = ids.map((id) => byId.get(id)).filter((m): m is M => m != null);
  return {
    count: existing.length,
    bodyKey: existing.length === 1 ? 'trash.burnOne' : 'trash.burnMany',
    subjects: existing.slice(0, 3).map((m) => m.subject),
    more: Math.max(0, existing.length - 3),
  };
}
