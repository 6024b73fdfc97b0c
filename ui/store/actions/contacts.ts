// The address book's store actions: save, delete, put back and import.
import { putBackContact, putContact, removeContact } from '../../model/operations';
import type { Contact, Mailbox } from '../../model/types';
import { parseAddressList } from '../../shared/addresses';
import { findContact, mergeImportedContacts, type ContactInput } from '../../shared/contacts';
import type { StoreContext } from '../context';

export interface SavedContact {
  contacts: Contact[];
  contact: Contact;
  created: boolean;
  renamed: boolean;
}

export function contactActions(ctx: StoreContext) {
  const { get } = ctx;
  const mutate = (op: (m: Mailbox) => Mailbox) => get().mutate(op);

  return {
    saveContact(input: ContactInput): SavedContact | null {
      const mailbox = get().mailbox;
      if (!mailbox) return null;
      const next = putContact(mailbox, input, new Date());
      if (next === mailbox) return null;
      const address = parseAddressList(input.email)[0]?.email;
      const contact = address ? findContact(next.contacts, address) : undefined;
      if (!contact) return null;
      const previous = input.id ? mailbox.contacts.find((c) => c.id === input.id) : findContact(mailbox.contacts, contact.email);
      mutate(() => next);
      return { contacts: next.contacts, contact, created: !previous, renamed: !!previous && previous.name !== contact.name };
    },

    deleteContact(idOrAddress: string): Contact | null {
      const mailbox = get().mailbox;
      if (!mailbox) return null;
      const removed = mailbox.contacts.find((c) => c.id === idOrAddress) ?? findContact(mailbox.contacts, idOrAddress);
      if (!removed) return null;
      mutate((m) => removeContact(m, removed.id));
      return removed;
    },

    restoreContact(contact: Contact) {
      mutate((m) => putBackContact(m, contact));
    },

    importContacts(contacts: readonly Contact[]): { added: number; updated: number } {
      const mailbox = get().mailbox;
      if (!mailbox) return { added: 0, updated: 0 };
      const merged = mergeImportedContacts(mailbox.contacts, contacts);
      const changed = merged.contacts.length !== mailbox.contacts.length || merged.contacts.some((c, i) => c !== mailbox.contacts[i]);
      if (changed) mutate((m) => ({ ...m, contacts: merged.contacts }));
      return { added: merged.added, updated: merged.updated };
    },
  };
}
