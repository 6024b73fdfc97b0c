// The address-book operations the mailbox needs: save, remove, put back.
import { CONTACT_TEXT_FIELDS } from '../model/contactFields';
import type { Contact, ContactAddress, ContactEmail, ContactPhone } from '../model/types';
import { parseAddressList } from './addresses';
import { hueOf } from './fnv';
import { foldText } from './text';

const optionalTexts = [...CONTACT_TEXT_FIELDS, 'photo'] as const;

type OptionalText = (typeof optionalTexts)[number];

/** What the contact editor hands in. */
export type ContactInput = Partial<Omit<Contact, 'email' | 'name'>> & { email: string; name?: string };

export function contactIdOf(address: string): string {
  return `c-${foldText(address.trim())}`;
}

/** The optional fields of an input, trimmed; a blank one becomes absent. */
export function contactExtras(input: ContactInput): Partial<Contact> {
  const out: Partial<Contact> = {};
  for (const key of optionalTexts) {
    if (!(key in input)) continue;
    const value = (input[key as OptionalText] ?? '').trim();
    if (value) out[key] = value;
  }
  const emails = (input.emails ?? []).filter((e: ContactEmail) => e.email.trim() !== '');
  const phones = (input.phones ?? []).filter((p: ContactPhone) => p.number.trim() !== '');
  const addresses = (input.addresses ?? []).filter((a: ContactAddress) => !!(a.street?.trim() || a.city?.trim() || a.postalCode?.trim()));
  const categories = (input.categories ?? []).filter((c) => c.trim() !== '');
  if (emails.length) out.emails = emails;
  if (phones.length) out.phones = phones;
  if (addresses.length) out.addresses = addresses;
  if (categories.length) out.categories = categories;
  if (input.favorite) out.favorite = true;
  return out;
}

/** Fields the editor can clear: left out of the merged record unless the input holds them. */
function withoutOptional(contact: Contact, input: ContactInput): Contact {
  const out: Record<string, unknown> = { ...contact };
  for (const key of [...optionalTexts, 'emails', 'phones', 'addresses', 'categories', 'favorite']) {
    if (key in input) delete out[key];
  }
  return out as unknown as Contact;
}

export function findContact(contacts: readonly Contact[], address: string): Contact | undefined {
  const folded = foldText(address.trim());
  return contacts.find((contact) => foldText(contact.email.trim()) === folded);
}

export interface UpsertResult {
  contacts: Contact[];
  contact: Contact;
  created: boolean;
  renamed: boolean;
}

export function upsertContact(contacts: readonly Contact[], input: ContactInput, now: Date): UpsertResult | null {
  const email = parseAddressList(input.email)[0]?.email;
  if (!email) return null;
  const name = input.name?.trim() || email;
  const updatedAt = now.toISOString();
  const extras = contactExtras(input);
  const edited = input.id ? contacts.find((contact) => contact.id === input.id) : undefined;
  const folded = foldText(email);
  const other = contacts.find((contact) => contact !== edited && foldText(contact.email.trim()) === folded);

  if (other) {
    const merged: Contact = { ...withoutOptional(other, input), ...extras, name, updatedAt };
    const list = contacts.filter((contact) => contact !== edited).map((c) => (c === other ? merged : c));
    return { contacts: list, contact: merged, created: false, renamed: other.name !== name };
  }
  const fields = { id: contactIdOf(email), email, name, hue: hueOf(email), updatedAt };
  if (edited) {
    const merged: Contact = { ...withoutOptional(edited, input), ...extras, ...fields };
    return {
      contacts: contacts.map((c) => (c === edited ? merged : c)),
      contact: merged,
      created: false,
      renamed: edited.name !== name,
    };
  }
  const created: Contact = { ...extras, ...fields } as Contact;
  return { contacts: [...contacts, created], contact: created, created: true, renamed: false };
}

export function withoutContact(contacts: readonly Contact[], idOrAddress: string): { contacts: Contact[]; removed: Contact | null } {
  const removed = contacts.find((c) => c.id === idOrAddress) ?? findContact(contacts, idOrAddress) ?? null;
  return { contacts: removed ? contacts.filter((c) => c !== removed) : [...contacts], removed };
}

export function appendContactIfNew(contacts: readonly Contact[], contact: Contact): Contact[] {
  return findContact(contacts, contact.email) ? [...contacts] : [...contacts, contact];
}

const timeOf = (contact: Contact) => {
  const t = contact.updatedAt ? Date.parse(contact.updatedAt) : 0;
  return Number.isFinite(t) ? t : 0;
};

/** Incoming contacts join by folded address; a known one is replaced when it is at least as new. */
export function mergeContacts(contacts: readonly Contact[], incoming: readonly Contact[]): Contact[] {
  const out = [...contacts];
  const index = new Map<string, number>(out.map((c, i) => [foldText(c.email.trim()), i]));
  for (const contact of incoming) {
    if (!contact.email?.trim()) continue;
    const key = foldText(contact.email.trim());
    const at = index.get(key);
    if (at === undefined) {
      index.set(key, out.length);
      out.push(contact);
    } else if (timeOf(contact) >= timeOf(out[at])) {
      out[at] = contact;
    }
  }
  return out;
}

function sameRecord(a: Contact, b: Contact): boolean {
  const sorted = (c: Contact) =>
    JSON.stringify(
      Object.keys(c)
        .sort()
        .map((k) => [k, c[k as keyof Contact]]),
    );
  return sorted(a) === sorted(b);
}

/** The address book with a file's contacts joined, and how many were new or changed. */
export function mergeImportedContacts(contacts: readonly Contact[], incoming: readonly Contact[]): { contacts: Contact[]; added: number; updated: number } {
  const known = new Map<string, Contact>();
  for (const c of contacts) if (!known.has(c.email.trim().toLowerCase())) known.set(c.email.trim().toLowerCase(), c);
  let added = 0;
  let updated = 0;
  for (const contact of incoming) {
    if (!contact.email?.trim()) continue;
    const existing = known.get(contact.email.trim().toLowerCase());
    if (!existing) added++;
    else if (existing.name !== contact.name || !sameRecord(existing, contact)) updated++;
  }
  return { contacts: mergeContacts(contacts, incoming), added, updated };
}

function searchText(contact: Contact): string {
  const parts = [
    contact.name,
    contact.email,
    contact.nickname,
    contact.company,
    contact.jobTitle,
    contact.department,
    contact.notes,
    contact.website,
    ...(contact.emails ?? []).map((e) => e.email),
    ...(contact.phones ?? []).map((p) => p.number),
    ...(contact.categories ?? []),
    ...(contact.addresses ?? []).flatMap((a) => [a.street, a.city, a.region, a.country]),
  ];
  return foldText(parts.filter((p): p is string => !!p).join(' '));
}

export function contactMatches(contact: Contact, query: string): boolean {
  const folded = foldText(query.trim());
  return !folded || searchText(contact).includes(folded);
}

export function filterContacts(contacts: readonly Contact[], query: string): Contact[] {
  return contacts.filter((c) => contactMatches(c, query));
}
