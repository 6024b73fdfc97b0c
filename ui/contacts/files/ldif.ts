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

function records(text: string): string[][] {
  const out: string[][] = [];
  let current: string[] | null = null;
  for (const line of text
    .replace(/^\uFEFF/, '')
    .replace(/\r\n/g, '\n')
    .split('\n')) {
    if (line.startsWith(' ')) {
      if (current?.length) current[current.length - 1] += line.slice(1);
    } else if (/^dn:/i.test(line)) {
      current = [line];
      out.push(current);
    } else if (line.trim() === '') {
      current = null;
    } else if (current) current.push(line);
  }
  return out;
}

function attributes(lines: readonly string[]): Map<string, string[]> {
  const map = new Map<string, string[]>();
  for (const line of lines) {
    const colon = line.indexOf(':');
    if (colon <= 0) continue;
    const name = line.slice(0, colon).split(';')[0].trim().toLowerCase();
    const encoded = line[colon + 1] === ':';
    const raw = line.slice(colon + (encoded ? 2 : 1)).trim();
    const value = encoded ? decodeBase64Text(raw).trim() : raw;
    const values = map.get(name);
    if (values) values.push(value);
    else map.set(name, [value]);
  }
  return map;
}

export function readLdif(text: string): Contact[] {
  const out: Contact[] = [];
  for (const record of records(text)) {
    const attrs = attributes(record);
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
    const categories = (attrs.get('category') ?? [])
      .flatMap((v) => v.split(','))
      .map((c) => c.trim())
      .filter(Boolean);
    if (categories.length) contact.categories = categories;
    out.push(contact);
  }
  return out;
}
