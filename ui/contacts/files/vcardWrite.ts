// vCard 3.0 as this program writes it: fixed line order, escapes and 75-byte folding.
import type { Contact } from '../../model/types';
import { splitFullName } from './names';

export function escapeVcard(value: string): string {
  return value
    .replace(/\\/g, '\\\\')
    .replace(/;/g, '\\;')
    .replace(/,/g, '\\,')
    .replace(/\r\n|\r|\n/g, '\\n');
}

const utf8 = new TextEncoder();

/** Cut between characters so that each physical line, its leading space included, holds at most 75 bytes. */
export function foldVcardLine(line: string): string {
  if (utf8.encode(line).length <= 75) return line;
  const out: string[] = [];
  let current = '';
  let size = 0;
  for (const char of line) {
    const bytes = utf8.encode(char).length;
    if (size + bytes > 75) {
      out.push(current);
      current = ' ';
      size = 1;
    }
    current += char;
    size += bytes;
  }
  out.push(current);
  return out.join('\r\n');
}

export function vcardType(label: string, fallback: string): string {
  const text = label.trim().toLowerCase();
  if (!text) return fallback;
  if (/m[oó]vil|cel|mobile|cell/.test(text)) return 'CELL';
  if (/casa|home|particular/.test(text)) return 'HOME';
  if (/trabajo|work|oficina|office/.test(text)) return 'WORK';
  if (/fax/.test(text)) return 'FAX';
  if (/principal|main|preferid/.test(text)) return 'PREF';
  const bare = text.replace(/[^a-z0-9-]/g, '').toUpperCase();
  return bare || fallback;
}

function photoLine(photo: string | undefined): string | null {
  if (!photo?.startsWith('data:')) return null;
  const comma = photo.indexOf(',');
  if (comma < 0) return null;
  const header = photo.slice(0, comma);
  const data = photo.slice(comma + 1);
  if (!header.includes('base64') || !data) return null;
  const subtype = /^data:image\/([^;,]+)/.exec(header)?.[1];
  return `PHOTO;ENCODING=b;TYPE=${(subtype || 'jpeg').toUpperCase()}:${data}`;
}

function contactLines(c: Contact): string[] {
  const split = splitFullName(c.name ?? '');
  const e = (v: string | undefined) => escapeVcard(v ?? '');
  const lines = ['BEGIN:VCARD', 'VERSION:3.0'];
  lines.push(`N:${e(c.lastName || split.family)};${e(c.firstName || split.given)};${e(c.middleName)};${e(c.title)};${e(c.suffix)}`);
  lines.push(`FN:${e(c.name?.trim() || c.email.trim())}`);
  lines.push(`EMAIL;TYPE=INTERNET:${e(c.email.trim())}`);
  const optional: [string, string | undefined][] = [
    ['NICKNAME', c.nickname],
    ['X-PELMORN-PHONETIC', c.phonetic],
    ['BDAY', c.birthday],
    ['X-PELMORN-ANNIVERSARY', c.anniversary],
    ['URL', c.website],
  ];
  for (const [name, value] of optional) if (value) lines.push(`${name}:${e(value)}`);
  if (c.company || c.department) lines.push(`ORG:${e(c.company)};${e(c.department)}`);
  const later: [string, string | undefined][] = [
    ['TITLE', c.jobTitle],
    ['X-PELMORN-OFFICE', c.office],
    ['X-PELMORN-ASSISTANT', c.assistant],
    ['NOTE', c.notes],
  ];
  for (const [name, value] of later) if (value) lines.push(`${name}:${e(value)}`);
  if (c.categories?.length) lines.push(`CATEGORIES:${c.categories.map(escapeVcard).join(',')}`);
  if (c.favorite) lines.push('X-PELMORN-FAVORITE:1');
  for (const extra of c.emails ?? []) if (extra.email.trim()) lines.push(`EMAIL;TYPE=${vcardType(extra.label, 'INTERNET')}:${e(extra.email.trim())}`);
  for (const phone of c.phones ?? []) if (phone.number.trim()) lines.push(`TEL;TYPE=${vcardType(phone.label, 'VOICE')}:${e(phone.number)}`);
  for (const a of c.addresses ?? []) {
    lines.push(`ADR;TYPE=${vcardType(a.label, 'HOME')}:;;${e(a.street)};${e(a.city)};${e(a.region)};${e(a.postalCode)};${e(a.country)}`);
  }
  const photo = photoLine(c.photo);
  if (photo) lines.push(photo);
  lines.push('END:VCARD');
  return lines;
}

export function writeVcards(contacts: readonly Contact[]): string {
  if (!contacts.length) return '';
  return contacts.flatMap(contactLines).map(foldVcardLine).join('\r\n') + '\r\n';
}
