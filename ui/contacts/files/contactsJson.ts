// The program's own contacts file, and the JSON arrays other programs write.
import { CONTACT_TEXT_FIELDS } from '../../model/contactFields';
import type { Contact, ContactAddress, ContactEmail, ContactPhone } from '../../model/types';
import { hueOf } from '../../shared/fnv';
import { contactIdOf } from '../../shared/contacts';
import { safePhoto } from './photo';

export interface ContactsFile {
  format: 'pelmora.contacts';
  version: 1;
  exportedAt: string;
  contacts: Contact[];
}

export function writeContactsJson(contacts: readonly Contact[], now: Date): string {
  const file: ContactsFile = { format: 'pelmora.contacts', version: 1, exportedAt: now.toISOString(), contacts: [...contacts] };
  return JSON.stringify(file, null, 2) + '\n';
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const text = (v: unknown): string | undefined => (typeof v === 'string' && v.trim() ? v.trim() : undefined);

function parse(textValue: string): unknown {
  try {
    return JSON.parse(textValue.replace(/^\uFEFF/, ''));
  } catch {
    return undefined;
  }
}

const optionalTexts = CONTACT_TEXT_FIELDS;

function ownContact(item: Record<string, unknown>): Contact | null {
  const email = text(item.email);
  if (!email) return null;
  const contact: Contact = {
    id: text(item.id) ?? contactIdOf(email),
    name: text(item.name) ?? email,
    email,
    hue: typeof item.hue === 'number' && Number.isFinite(item.hue) ? item.hue : hueOf(email),
  };
  if (typeof item.updatedAt === 'string') contact.updatedAt = item.updatedAt;
  for (const key of optionalTexts) {
    const value = text(item[key]);
    if (value) contact[key] = value;
  }
  const photo = safePhoto(text(item.photo));
  if (photo) contact.photo = photo;
  const list = (v: unknown) => (Array.isArray(v) ? v.filter(isObject) : []);
  const phones: ContactPhone[] = list(item.phones).flatMap((p) => (text(p.number) ? [{ label: text(p.label) ?? 'Otro', number: text(p.number)! }] : []));
  const emails: ContactEmail[] = list(item.emails).flatMap((e) =>
    text(e.email)?.includes('@') ? [{ label: text(e.label) ?? 'Otro', email: text(e.email)! }] : [],
  );
  const addresses: ContactAddress[] = list(item.addresses).map((a) => {
    const address: ContactAddress = { label: text(a.label) ?? 'Otro' };
    for (const key of ['street', 'city', 'region', 'postalCode', 'country'] as const) {
      const value = text(a[key]);
      if (value) address[key] = value;
    }
    return address;
  });
  if (phones.length) contact.phones = phones;
  if (emails.length) contact.emails = emails;
  if (addresses.length) contact.addresses = addresses;
  if (Array.isArray(item.categories)) {
    const categories = item.categories.filter((c): c is string => typeof c === 'string');
    if (categories.length) contact.categories = categories;
  }
  if (item.favorite === true) contact.favorite = true;
  return contact;
}

export function readContactsJson(textValue: string): Contact[] | null {
  const data = parse(textValue);
  if (!isObject(data) || data.format !== 'pelmora.contacts' || data.version !== 1 || !Array.isArray(data.contacts)) return null;
  return data.contacts.filter(isObject).flatMap((item) => ownContact(item) ?? []);
}

export function readForeignJson(textValue: string): Contact[] | null {
  const data = parse(textValue);
  const list = Array.isArray(data) ? data : isObject(data) && Array.isArray(data.contacts) ? data.contacts : null;
  if (!list) return null;
  const out: Contact[] = [];
  for (const item of list) {
    if (!isObject(item) || typeof item.email !== 'string' || !item.email.includes('@')) continue;
    const email = item.email.trim();
    const joined = [item.firstName, item.lastName].filter((v) => typeof v === 'string' && v.trim()).join(' ');
    const contact: Contact = {
      id: contactIdOf(email),
      name: (typeof item.name === 'string' && item.name.trim()) || joined || email,
      email,
      hue: typeof item.hue === 'number' ? item.hue : hueOf(email),
    };
    for (const key of ['firstName', 'lastName', 'company', 'jobTitle', 'notes', 'website'] as const) {
      if (typeof item[key] === 'string') contact[key] = item[key] as string;
    }
    out.push(contact);
  }
  return out;
}
