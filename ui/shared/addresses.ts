// Reading the address fields of compose and the contact editor.
import type { Person } from '../model/types';
import { hueOf } from './fnv';

/** One "@" with something on each side and no white space. */
export function isAddress(text: string): boolean {
  return /^[^@\s]+@[^@\s]+$/.test(text);
}

function unquote(name: string): string {
  let out = name.trim();
  if (/^["']/.test(out)) out = out.slice(1);
  if (/["']$/.test(out)) out = out.slice(0, -1);
  return out.trim();
}

/** The valid addresses of a typed list, first of each (ignoring case) kept. */
export function parseAddressList(text: string): Person[] {
  const people: Person[] = [];
  const seen = new Set<string>();
  for (const raw of text.split(/[,;]+/)) {
    const piece = raw.trim();
    if (!piece) continue;
    const bracketed = /^(.*)<([^<>]*)>$/.exec(piece);
    const email = (bracketed ? bracketed[2] : piece).trim();
    if (!isAddress(email)) continue;
    const key = email.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    const given = bracketed ? unquote(bracketed[1]) : '';
    people.push({ id: `c-${email}`, name: given || email.slice(0, email.indexOf('@')), email, hue: hueOf(email) });
  }
  return people;
}

/** The addresses of a list joined by ", ". */
export function addressList(people: readonly Person[]): string {
  return people.map((person) => person.email).join(', ');
}
