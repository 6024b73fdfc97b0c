// The attachment a letter hands over by dragging: {id, name, size, kind}, checked before use.
import type { AttachmentKind } from '../model/types';

export interface DraggedAttachment {
  id: string;
  name: string;
  size: number;
  kind: AttachmentKind;
  mime?: string;
}

const kinds: readonly string[] = ['pdf', 'image', 'video', 'audio', 'calendar', 'doc', 'sheet', 'slide', 'archive', 'other'];

export function parseDraggedAttachment(text: string | null | undefined): DraggedAttachment | null {
  if (!text) return null;
  try {
    const a = JSON.parse(text) as Record<string, unknown>;
    if (typeof a.id !== 'string' || !a.id || typeof a.name !== 'string' || !a.name) return null;
    if (typeof a.size !== 'number' || !Number.isFinite(a.size) || a.size < 0) return null;
    const kind = typeof a.kind === 'string' && kinds.includes(a.kind) ? (a.kind as AttachmentKind) : 'other';
    return { id: a.id, name: a.name, size: a.size, kind, ...(typeof a.mime === 'string' ? { mime: a.mime } : {}) };
  } catch {
    return null;
  }
}
