// Guests typed into the event editor: each address once (folded), a contact's address as that contact.
import type { Contact, Person } from './types';
import type { EventDraft } from './eventDraft';
import { parseAddressList } from '../shared/addresses';
import { foldText } from '../shared/text';

/** Adds the typed addresses not yet invited (optional guests are also compared with the required ones). */
export function addGuests(
  draft: EventDraft,
  text: string,
  contacts: readonly Contact[],
  optional: boolean,
): { draft: EventDraft; problem: 'invalid' | 'duplicate' | null } {
  const parsed = parseAddressList(text);
  if (parsed.length === 0) return { draft, problem: 'invalid' };
  const present = new Set([...draft.attendees, ...(optional ? draft.optionalAttendees : [])].map((p) => foldText(p.email.trim())));
  const added: Person[] = [];
  for (const p of parsed) {
    const key = foldText(p.email.trim());
    if (present.has(key)) continue;
    present.add(key);
    const contact = contacts.find((c) => foldText(c.email.trim()) === key);
    added.push(contact ? { ...p, id: contact.id, name: contact.name, email: contact.email, hue: contact.hue } : p);
  }
  if (added.length === 0) return { draft, problem: 'duplicate' };
  return {
    draft: optional ? { ...draft, optionalAttendees: [...draft.optionalAttendees, ...added] } : { ...draft, attendees: [...draft.attendees, ...added] },
    problem: null,
  };
}
