// Contacts offered while an address field is being typed, and the offer to save a new one.
import type { Contact } from '../model/types';
import { isAddress, parseAddressList } from './addresses';
import { foldText } from './text';

const spanish = new Intl.Collator('es');

/** The piece after the last "," or ";", trimmed. */
function tokenOf(text: string): { head: string; token: string } {
  const cut = Math.max(text.lastIndexOf(','), text.lastIndexOf(';'));
  return { head: text.slice(0, cut + 1), token: text.slice(cut + 1).trim() };
}

export interface SuggestInput {
  query: string;
  contacts: readonly Contact[];
  weight?: ReadonlyMap<string, number>;
  exclude?: readonly string[];
  limit?: number;
}

export function suggestContacts({ query, contacts, weight, exclude = [], limit = 6 }: SuggestInput): Contact[] {
  const { head, token } = tokenOf(query);
  const folded = foldText(token);
  if (!folded) return [];
  const left = new Set([...exclude, ...parseAddressList(head).map((p) => p.email)].map((a) => foldText(a.trim())));
  const ranked: { contact: Contact; level: number; weight: number }[] = [];
  for (const contact of contacts) {
    const address = foldText(contact.email.trim());
    if (left.has(address)) continue;
    left.add(address);
    const name = foldText(contact.name ?? '');
    const level = name.startsWith(folded) ? 0 : address.startsWith(folded) ? 1 : name.includes(folded) ? 2 : address.includes(folded) ? 3 : -1;
    if (level >= 0) ranked.push({ contact, level, weight: weight?.get(address) ?? 0 });
  }
  return ranked
    .sort((a, b) => a.level - b.level || b.weight - a.weight || spanish.compare(a.contact.name, b.contact.name))
    .slice(0, limit)
    .map((r) => r.contact);
}

/** The written text with the piece being typed replaced by the contact's address. */
export function completeAddress(text: string, contact: Contact): string {
  const head = tokenOf(text).head.replace(/\s+$/, '');
  return `${head}${head ? ' ' : ''}${contact.email}, `;
}

/** A readable name from an address: "ana.maria+x@y" gives "Ana Maria". */
export function nameFromAddress(address: string): string {
  const trimmed = address.trim();
  const local = trimmed.split('@')[0].split('+')[0];
  const pieces = local.split(/[._-]+/).filter(Boolean);
  return pieces.length ? pieces.map((p) => p.charAt(0).toUpperCase() + p.slice(1)).join(' ') : trimmed;
}

export function newContactSuggestion({ query, contacts }: { query: string; contacts: readonly Contact[] }): { email: string; name: string } | null {
  const { token } = tokenOf(query);
  const bracketed = /^(.*)<([^<>]*)>$/.exec(token);
  const email = (bracketed ? bracketed[2] : token).trim();
  if (!isAddress(email)) return null;
  const local = email.slice(0, email.indexOf('@'));
  if (local.length < 4) return null;
  const folded = foldText(email);
  if (contacts.some((c) => foldText(c.email.trim()) === folded)) return null;
  const written = (bracketed?.[1] ?? '')
    .trim()
    .replace(/^["']|["']$/g, '')
    .trim();
  const name = written && foldText(written) !== foldText(local) ? written : nameFromAddress(email);
  return { email, name };
}
