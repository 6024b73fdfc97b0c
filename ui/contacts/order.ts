// How the contacts page orders, groups and weighs the address book.
import type { Contact } from '../model/types';

export type ContactSort = 'last' | 'first' | 'company';

const words = (name: string) => name.trim().split(/\s+/).filter(Boolean);

export function sortKey(contact: Contact, sort: ContactSort): string {
  if (sort === 'company') return contact.company || contact.name;
  if (sort === 'first') return contact.firstName || words(contact.name)[0] || contact.name;
  if (contact.lastName) return contact.lastName;
  const w = words(contact.name);
  return w.length > 1 ? w[w.length - 1] : w[0] || contact.name;
}

export function groupLetter(key: string): string {
  const first = key
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .charAt(0)
    .toUpperCase();
  return /[A-Z]/.test(first) ? first : '#';
}

export interface ContactGroup {
  letter: string;
  contacts: Contact[];
}

/** Sorted by key (ties by name) in the interface collation, grouped by first letter, "#" last either way. */
export function groupContacts(contacts: readonly Contact[], sort: ContactSort, descending: boolean, language: string): ContactGroup[] {
  const collator = new Intl.Collator(language, { sensitivity: 'base' });
  const sorted = [...contacts].sort((a, b) => collator.compare(sortKey(a, sort), sortKey(b, sort)) || collator.compare(a.name, b.name));
  if (descending) sorted.reverse();
  const groups = new Map<string, Contact[]>();
  for (const contact of sorted) {
    const letter = groupLetter(sortKey(contact, sort));
    groups.set(letter, [...(groups.get(letter) ?? []), contact]);
  }
  const list = [...groups.entries()].map(([letter, list]) => ({ letter, contacts: list }));
  return [...list.filter((g) => g.letter !== '#'), ...list.filter((g) => g.letter === '#')];
}

export function categoriesOf(contacts: readonly Contact[], language: string): string[] {
  const collator = new Intl.Collator(language);
  return [...new Set(contacts.flatMap((c) => c.categories ?? []))].sort(collator.compare);
}

/** Each contact's share of the highest count, at least 0.12 when drawn. */
export function contactWeights(contacts: readonly Contact[], counts: ReadonlyMap<string, number>): Map<string, { count: number; weight: number }> {
  const fold = (e: string) =>
    e
      .trim()
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .toLowerCase();
  const each = contacts.map((c) => [c.id, counts.get(fold(c.email)) ?? 0] as const);
  // a loop, not a spread: WebKit refuses a call of some 640,000 arguments
  const top = each.reduce((most, [, n]) => Math.max(most, n), 0) || 1;
  return new Map(each.map(([id, count]) => [id, { count, weight: count / top }]));
}
