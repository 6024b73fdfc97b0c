// Which format a picked file is, and the three files the page writes.
import type { Contact } from '../../model/types';
import { contactsFromCsv } from './csvRead';
import { writeCsv } from './csvWrite';
import { readContactsJson, readForeignJson, writeContactsJson } from './contactsJson';
import { readLdif } from './ldif';
import { readVcardsCounted } from './vcardRead';
import { writeVcards } from './vcardWrite';

export type ContactsFormat = 'vcard' | 'csv' | 'json';

export interface ContactsImport {
  contacts: Contact[];
  format: 'vcard' | 'ldif' | 'json' | 'csv' | null;
  skipped: number;
  own?: true;
}

const none: ContactsImport = { contacts: [], format: null, skipped: 0 };

export function importContactsText(fileName: string, text: string): ContactsImport {
  const body = text.replace(/^\uFEFF/, '');
  const dot = fileName.lastIndexOf('.');
  const extension = dot >= 0 ? fileName.slice(dot + 1).toLowerCase() : '';
  if (!body.trim()) return none;
  if (/BEGIN:VCARD/i.test(body) || extension === 'vcf' || extension === 'vcard') {
    const read = readVcardsCounted(body);
    return read.contacts.length ? { contacts: read.contacts, format: 'vcard', skipped: read.skipped } : { ...none, skipped: Math.max(1, read.skipped) };
  }
  if (/^dn:/im.test(body) && /^(mail|cn):/im.test(body)) {
    const contacts = readLdif(body);
    return contacts.length ? { contacts, format: 'ldif', skipped: 0 } : none;
  }
  if (extension === 'json' || /^\s*[[{]/.test(body)) {
    const own = readContactsJson(body);
    if (own) return { contacts: own, format: 'json', skipped: 0, own: true };
    const foreign = readForeignJson(body);
    if (foreign) return { contacts: foreign, format: 'json', skipped: 0 };
  }
  // The delimiter is read from the header line, so a tab-separated file counts too.
  if (extension === 'csv' || extension === 'tsv' || /[,;\t]/.test(body)) {
    const contacts = contactsFromCsv(body);
    if (contacts.length) return { contacts, format: 'csv', skipped: 0 };
  }
  return none;
}

const pad = (n: number) => String(n).padStart(2, '0');

export function contactsFileName(format: ContactsFormat, date: Date): string {
  const extension = format === 'vcard' ? 'vcf' : format;
  return `contactos-${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}.${extension}`;
}

export const contactsMime: Record<ContactsFormat, string> = { vcard: 'text/vcard', csv: 'text/csv', json: 'application/json' };

export function exportContacts(format: ContactsFormat, contacts: readonly Contact[], now: Date): { name: string; contents: string; mime: string } {
  const contents = format === 'vcard' ? writeVcards(contacts) : format === 'csv' ? writeCsv(contacts) : writeContactsJson(contacts, now);
  return { name: contactsFileName(format, now), contents, mime: contactsMime[format] };
}
