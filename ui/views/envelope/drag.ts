export const MESSAGE_DRAG_TYPE = 'application/x-pelmora-message';

/** The ids a drag of this message carries: the selection when it includes the message. */
export function messageDragPayload(messageId: string, selection: readonly string[]): string {
  const ids = selection.includes(messageId) ? [...selection] : [messageId];
  return JSON.stringify({ ids });
}

export function parseMessageDrag(text: string | null | undefined): { ids: string[] } | null {
  if (!text) return null;
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  if (!data || typeof data !== 'object') return null;
  const raw = (data as { ids?: unknown }).ids;
  if (!Array.isArray(raw)) return null;
  const ids = raw.filter((id): id is string => typeof id === 'string');
  return ids.length > 0 ? { ids } : null;
}

/** Looks only at the types, so drop targets can accept during drag-over. */
export function hasMessageDrag(event: { dataTransfer: { types: readonly string[] | ArrayLike<string> } | null }): boolean {
  const types = event.dataTransfer?.types;
  return types ? Array.from(types).includes(MESSAGE_DRAG_TYPE) : false;
}
