// The kind of an attachment (its badge and icon), from its name and media type.
import type { AttachmentKind } from '../model/types';

interface KindRow {
  kind: AttachmentKind;
  type: (type: string) => boolean;
  extensions: readonly string[];
}

const rows: readonly KindRow[] = [
  { kind: 'pdf', type: (t) => t === 'application/pdf', extensions: ['pdf'] },
  {
    kind: 'image',
    type: (t) => t.startsWith('image/'),
    extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'avif', 'bmp', 'tif', 'tiff', 'svg', 'heic'],
  },
  { kind: 'video', type: (t) => t.startsWith('video/'), extensions: ['mp4', 'mov', 'm4v', 'mkv', 'webm', 'avi'] },
  { kind: 'audio', type: (t) => t.startsWith('audio/'), extensions: ['mp3', 'wav', 'm4a', 'aac', 'flac', 'ogg', 'opus'] },
  { kind: 'calendar', type: (t) => t.startsWith('text/calendar'), extensions: ['ics'] },
  {
    kind: 'doc',
    type: (t) => t.includes('wordprocessingml') || t === 'application/msword',
    extensions: ['doc', 'docx', 'odt', 'rtf', 'pages', 'txt', 'md'],
  },
  {
    kind: 'sheet',
    type: (t) => t.includes('spreadsheetml') || t.includes('ms-excel') || t === 'text/csv',
    extensions: ['xls', 'xlsx', 'ods', 'csv', 'numbers'],
  },
  { kind: 'slide', type: (t) => t.includes('presentationml') || t.includes('ms-powerpoint'), extensions: ['ppt', 'pptx', 'odp', 'key'] },
  {
    kind: 'archive',
    type: (t) => t.includes('zip') || t.includes('compressed') || t.includes('tar'),
    extensions: ['zip', 'rar', '7z', 'tar', 'gz', 'bz2', 'xz'],
  },
];

/** The last extension of a name in lower case; the whole name when it has no dot. */
function lastExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return (dot < 0 ? name : name.slice(dot + 1)).toLowerCase();
}

export function attachmentKind(name: string, type: string): AttachmentKind {
  const extension = lastExtension(name);
  const mime = type.trim().toLowerCase();
  return rows.find((row) => row.type(mime) || row.extensions.includes(extension))?.kind ?? 'other';
}
