// The icons a window offers: the built-in set and the SVG files of the user's folder, all drawn as images.
import { navidadPictures } from './builtinPictures';

export interface CalendarIcon {
  id: string;
  name: string;
  source: 'system' | 'folder';
  url: string;
}

export interface IconFile {
  relative: string;
  dataBase64: string;
}

const SYSTEM_SET = 'Navidad';

function svgDataUrl(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return `data:image/svg+xml;base64,${btoa(binary)}`;
}

export const systemIcons: readonly CalendarIcon[] = Object.entries(navidadPictures)
  .map(([file, text]) => ({ id: `system:${SYSTEM_SET}/${file}`, name: file.replace(/\.svg$/i, ''), source: 'system' as const, url: svgDataUrl(text) }))
  .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));

const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

/** The folder's files as icons; anything that is not plain base64 is left out, so a data URL never carries more. */
export function folderIcons(files: readonly IconFile[] | null | undefined): CalendarIcon[] {
  const out: CalendarIcon[] = [];
  for (const f of files ?? []) {
    if (!f || typeof f.relative !== 'string' || typeof f.dataBase64 !== 'string' || !BASE64.test(f.dataBase64)) continue;
    const relative = f.relative.replace(/\\/g, '/');
    const last = relative.split('/').pop() ?? relative;
    out.push({ id: `folder:${relative}`, name: last.replace(/\.svg$/i, ''), source: 'folder', url: `data:image/svg+xml;base64,${f.dataBase64}` });
  }
  return out;
}

/** The last segment of a folder path, without trailing separators. */
export function folderNameOf(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, '');
  return trimmed.split(/[\\/]/).pop() ?? '';
}

export function iconIndex(system: readonly CalendarIcon[], folder: readonly CalendarIcon[]): Map<string, CalendarIcon> {
  return new Map([...system, ...folder].map((i) => [i.id, i]));
}
