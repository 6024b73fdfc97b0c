// The calendar rail's contacts: found with accents and case aside, in the order the user picks.
import type { Contact } from '../../model/types';
import { filterContacts } from '../../shared/contacts';
import { foldText } from '../../shared/text';

export type RailSort = 'frequency' | 'name' | 'company';

/**
 * "frequency": by how often the address occurs in the mail (`counts`, keyed by folded address),
 * most first, then by name; "name": by name in the language's collation; "company": those with a
 * company first, by company, then by name.
 */
export function railContacts(contacts: readonly Contact[], query: string, sort: RailSort, counts: ReadonlyMap<string, number>, language: string): Contact[] {
  const collator = new Intl.Collator(language);
  const byName = (a: Contact, b: Contact) => collator.compare(a.name, b.name);
  const count = (c: Contact) => counts.get(foldText(c.email.trim())) ?? 0;
  const company = (c: Contact) => c.company?.trim() ?? '';
  const order: Record<RailSort, (a: Contact, b: Contact) => number> = {
    frequency: (a, b) => count(b) - count(a) || byName(a, b),
    name: byName,
    company: (a, b) => Number(!company(a)) - Number(!company(b)) || collator.compare(company(a), company(b)) || byName(a, b),
  };
  return filterContacts(contacts, query).sort(order[sort]);
}
