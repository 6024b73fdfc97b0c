// The contact editor's draft: what it opens with, what it refuses, what it saves.
import { CONTACT_TEXT_FIELDS } from '../model/contactFields';
import type { Contact, ContactAddress, ContactEmail, ContactPhone } from '../model/types';
import { parseAddressList } from '../shared/addresses';
import { findContact, type ContactInput } from '../shared/contacts';

export const TEXT_FIELDS = CONTACT_TEXT_FIELDS;

export type TextField = (typeof TEXT_FIELDS)[number];

export interface EditorDraft extends Record<TextField, string> {
  id?: string;
  name: string;
  email: string;
  photo: string;
  categories: string;
  favorite: boolean;
  emails: ContactEmail[];
  phones: ContactPhone[];
  addresses: ContactAddress[];
}

export function draftOf(contact: Contact | null, prefill: { name?: string; email?: string } = {}): EditorDraft {
  const texts = Object.fromEntries(TEXT_FIELDS.map((k) => [k, contact?.[k] ?? ''])) as Record<TextField, string>;
  return {
    ...texts,
    ...(contact ? { id: contact.id } : {}),
    name: contact?.name ?? prefill.name ?? '',
    email: contact?.email ?? prefill.email ?? '',
    photo: contact?.photo ?? '',
    categories: (contact?.categories ?? []).join(', '),
    favorite: !!contact?.favorite,
    emails: contact?.emails ?? [],
    phones: contact?.phones ?? [],
    addresses: contact?.addresses ?? [],
  };
}

/** The first problem, in the order the editor reports them, or null. */
export function editorProblem(draft: EditorDraft): string | null {
  if (!draft.email.trim()) return 'contacts.addressRequired';
  if (!parseAddressList(draft.email)[0]) return 'contacts.addressInvalid';
  if (!draft.name.trim()) return 'contacts.nameRequired';
  return null;
}

/** Whether another contact than the edited one already has the address. */
export function isDuplicate(draft: EditorDraft, contacts: readonly Contact[]): boolean {
  const address = parseAddressList(draft.email)[0]?.email;
  const other = address ? findContact(contacts, address) : undefined;
  return !!other && other.id !== draft.id;
}

export function inputOf(draft: EditorDraft): ContactInput {
  const address = parseAddressList(draft.email)[0]?.email ?? draft.email.trim();
  const texts = Object.fromEntries(TEXT_FIELDS.map((k) => [k, draft[k]]));
  return {
    ...texts,
    ...(draft.id ? { id: draft.id } : {}),
    name: draft.name.trim(),
    email: address,
    photo: draft.photo,
    categories: draft.categories
      .split(',')
      .map((c) => c.trim())
      .filter(Boolean),
    favorite: draft.favorite || undefined,
    emails: draft.emails,
    phones: draft.phones,
    addresses: draft.addresses,
  } as ContactInput;
}
