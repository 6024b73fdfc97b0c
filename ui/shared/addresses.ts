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

/** The pieces of a list: split at "," and ";", except inside a quoted name. */
function pieces(text: string): string[] {
  const out: string[] = [];
  let piece = '';
  let quoted = false;
  for (const ch of text) {
    if (ch === '"') quoted = !quoted;
    if (!quoted && (ch === ',' || ch === ';')) {
      out.push(piece);
      piece = '';
    } else piece += ch;
  }
  out.push(piece);
  return out;
}

/** The valid addresses of a typed list, first of each (ignoring case) kept. */
export function parseAddressList(text: string): Person[] {
  const people: Person[] = [];
  const seen = new Set<string>();
  for (const raw of pieces(text)) {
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

/**
 * One person as an address field holds it: "Name <address>" when there is a name (quoted
 * when it holds a separator), else the bare address. Read back by `parseAddressList`.
 */
export function addressText(person: Pick<Person, 'name' | 'email'>): string {
  const name = person.name.replace(/["<>]/g, '').trim();
  if (!name) return person.email;
  return /[,;]/.test(name) ? `"${name}" <${person.email}>` : `${name} <${person.email}>`;
}

/** The addresses of a list joined by ", ". */
export function addressList(people: readonly Person[]): string {
  return people.map((person) => person.email).join(', ');
}
