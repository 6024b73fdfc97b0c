// Contacts from LDIF address-book exports.
import type { Contact } from '../../model/types';
import { hueOf } from '../../shared/fnv';
import { contactIdOf } from '../../shared/contacts';

/** A "::" value is base64 of UTF-8 text; undecodable text gives nothing. */
function decodeBase64Text(value: string): string {
  try {
    const binary = atob(value.replace(/\s+/g, ''));
    return new TextDecoder('utf-8', { fatal: true }).decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
  } catch {
    return '';
  }
}

function addAttribute(record: Map<string, string[]>, line: string): void {
  const colon = line.indexOf(':');
  if (colon <= 0) return;
  const name = line.slice(0, colon).split(';')[0].trim().toLowerCase();
  const encoded = line[colon + 1] === ':';
  const raw = line.slice(colon + (encoded ? 2 : 1)).trim();
  const value = encoded ? decodeBase64Text(raw).trim() : raw;
  const values = record.get(name);
  if (values) values.push(value);
  else record.set(name, [value]);
}

/**
 * Each record's attributes, values in order: a "dn:" line starts a record, an empty line ends
 * it, a line starting with a space continues the one before. One pass over the text; each
 * line is added to its record as soon as its continuations are read.
 */
function records(text: string): Map<string, string[]>[] {
  const out: Map<string, string[]>[] = [];
  let current: Map<string, string[]> | null = null;
  // The record's last line, in pieces while continuations may follow.
  let pending: string[] = [];
  const settle = () => {
    if (current && pending.length) addAttribute(current, pending.length === 1 ? pending[0] : pending.join(''));
    pending = [];
  };
  const n = text.length;
  let at = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  while (at <= n) {
    let end = text.indexOf('\n', at);
    if (end < 0) end = n;
    const line = text.slice(at, end < n && end > at && text.charCodeAt(end - 1) === 13 ? end - 1 : end);
    at = end + 1;
    if (line.startsWith(' ')) {
      if (pending.length) pending.push(line.slice(1));
      continue;
    }
    settle();
    if (/^dn:/i.test(line)) {
      current = new Map();
      out.push(current);
      pending = [line];
    } else if (line.trim() === '') current = null;
    else if (current) pending = [line];
  }
  settle();
  return out;
}

/** The values of a list attribute, cut at commas, trimmed, empty ones left out. */
function listValues(values: readonly string[]): string[] {
  const out: string[] = [];
  for (const value of values) {
    let start = 0;
    for (let comma = value.indexOf(','); ; comma = value.indexOf(',', start)) {
      const item = value.slice(start, comma < 0 ? value.length : comma).trim();
      if (item) out.push(item);
      if (comma < 0) break;
      start = comma + 1;
    }
  }
  return out;
}

export function readLdif(text: string): Contact[] {
  const out: Contact[] = [];
  for (const attrs of records(text)) {
    const first = (...names: string[]) => {
      for (const name of names) {
        const value = attrs.get(name)?.find((v) => v.trim() !== '');
        if (value) return value.trim();
      }
      return '';
    };
    const email = first('mail') || first('email') || first('rfc822mailbox');
    if (!email.includes('@')) continue;
    const given = first('givenname');
    const family = first('sn');
    const name = first('cn', 'displayname', 'fullname') || [given, family].filter(Boolean).join(' ') || email;
    const contact: Contact = { id: contactIdOf(email), name, email, hue: hueOf(email) };
    const fields: [keyof Contact, string][] = [
      ['firstName', given],
      ['lastName', family],
      ['jobTitle', first('title')],
      ['company', first('o')],
      ['website', first('labeleduri')],
      ['notes', first('description', 'notes')],
    ];
    for (const [key, value] of fields) if (value) (contact as unknown as Record<string, string>)[key] = value;
    const phones = ['mobile', 'telephonenumber', 'homephone'].map((n) => first(n)).filter(Boolean);
    if (phones.length) contact.phones = phones.map((number, i) => ({ label: i === 0 ? 'Móvil' : 'Otro', number }));
    const categories = listValues(attrs.get('category') ?? []);
    if (categories.length) contact.categories = categories;
    out.push(contact);
  }
  return out;
}
