// Contacts suggested for the address piece being typed in To, Cc or Bcc.
import type { Contact, Message } from '../model/types';
import { isAddress } from '../shared/addresses';
import { foldText } from '../shared/text';

export const SUGGESTIONS_SHOWN = 6;

/** The piece being typed: what follows the last "," or ";". */
export function typedPiece(field: string): { start: number; text: string } {
  const start = Math.max(field.lastIndexOf(','), field.lastIndexOf(';')) + 1;
  return { start, text: field.slice(start).trim() };
}

/** The field with the piece being typed replaced by the address and ", ". */
export function takeSuggestion(field: string, email: string): string {
  const { start } = typedPiece(field);
  const head = field.slice(0, start);
  return `${head}${head && !/\s$/.test(head) ? ' ' : ''}${email}, `;
}

/** How often each address (folded) occurs in the messages' senders and recipients. */
export function addressFrequency(messages: readonly Message[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const m of messages) {
    for (const p of [m.from, ...m.to, ...m.cc]) {
      const key = p.email.trim().toLowerCase();
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
  }
  return counts;
}

export function addressSuggestions(contacts: readonly Contact[], typed: string, exclude: readonly string[], frequency: ReadonlyMap<string, number>): Contact[] {
  const query = foldText(typed.trim());
  if (!query) return [];
  const left = new Set(exclude.map((a) => a.trim().toLowerCase()));
  const rank = (c: Contact): number => {
    const name = foldText(c.name ?? '');
    const email = foldText(c.email);
    if (name.startsWith(query)) return 0;
    if (email.startsWith(query)) return 1;
    if (name.includes(query)) return 2;
    if (email.includes(query)) return 3;
    return -1;
  };
  return contacts
    .filter((c) => !left.has(c.email.trim().toLowerCase()))
    .map((c) => ({ c, r: rank(c), n: frequency.get(c.email.trim().toLowerCase()) ?? 0 }))
    .filter((x) => x.r >= 0)
    .sort((a, b) => a.r - b.r || b.n - a.n || (a.c.name ?? '').localeCompare(b.c.name ?? ''))
    .slice(0, SUGGESTIONS_SHOWN)
    .map((x) => x.c);
}

/** A typed piece worth offering to save: a valid address of no contact, with a local part of 4 or more. */
export function offerToSave(contacts: readonly Contact[], typed: string): boolean {
  const address = typed.trim();
  if (!isAddress(address) || address.indexOf('@') < 4) return false;
  const key = address.toLowerCase();
  return !contacts.some((c) => c.email.trim().toLowerCase() === key);
}

/** The addresses already in the three fields, to leave out of the suggestions. */
export function addressesIn(...fields: string[]): string[] {
  return fields
    .flatMap((f) => f.split(/[,;]+/))
    .map((p) => (/<([^<>]*)>\s*$/.exec(p)?.[1] ?? p).trim())
    .filter(Boolean);
}
