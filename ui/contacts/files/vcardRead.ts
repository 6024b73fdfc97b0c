// Contacts from vCard files: 3.0 and 4.0 through ical.js, 2.1 and whatever it refuses
// through our own line reader; both feed the same mapping.
import ICAL from 'ical.js';
import type { Contact, ContactAddress, ContactEmail, ContactPhone } from '../../model/types';
import { hueOf } from '../../shared/fnv';
import { contactIdOf } from '../../shared/contacts';
import { labelOfType } from './names';
import { photoFromBase64, safePhoto } from './photo';
import { isQuotedPrintable, readCardLines, splitCards, splitUnescaped, unescapeVcard } from './vcardLines';

/** One property with its value unescaped: whole, cut into components, or as a list. */
interface Prop {
  name: string;
  group: string;
  type: string;
  params: Record<string, string>;
  text: string;
  parts: string[];
  items: string[];
}

const joinValue = (v: unknown): string => (Array.isArray(v) ? v.map(joinValue).join(',') : v == null ? '' : String(v));

function ownProps(lines: readonly string[]): Prop[] {
  return readCardLines(lines).map((p) => ({
    name: p.name,
    group: p.group,
    type: p.type,
    params: p.params,
    text: unescapeVcard(p.raw),
    // Components split at unescaped ";" only; values inside a component stay joined.
    parts: splitUnescaped(p.raw, ';').map(unescapeVcard),
    items: splitUnescaped(p.raw, ',;').map(unescapeVcard),
  }));
}

type JcalProperty = [string, Record<string, unknown>, string, ...unknown[]];

function icalProps(lines: readonly string[]): Prop[] {
  const parsed = ICAL.parse(['BEGIN:VCARD', ...lines, 'END:VCARD', ''].join('\r\n')) as unknown;
  const card = (Array.isArray(parsed) && typeof parsed[0] === 'string' ? parsed : (parsed as unknown[])[0]) as [string, JcalProperty[]];
  return card[1].map(([name, params, valueType, ...values]) => {
    const first = values[0];
    // ical.js leaves "\;" escaped in single text values (vCard 4.0 needs no such escape).
    const text = valueType === 'unknown' ? unescapeVcard(joinValue(first)) : joinValue(first).replace(/\\;/g, ';');
    const type = params.type;
    const upperParams: Record<string, string> = {};
    for (const [k, v] of Object.entries(params)) if (k !== 'group') upperParams[k.toUpperCase()] = joinValue(v);
    return {
      name: name.toUpperCase(),
      group: typeof params.group === 'string' ? params.group.toUpperCase() : '',
      type: Array.isArray(type) ? type.join(',') : typeof type === 'string' ? type : '',
      params: upperParams,
      text,
      parts: Array.isArray(first) ? first.map(joinValue) : [text],
      items: values.flatMap((v) => (Array.isArray(v) ? v.map(joinValue) : [joinValue(v)])),
    };
  });
}

function propsOf(lines: readonly string[]): Prop[] {
  const version = lines
    .find((l) => /^VERSION:/i.test(l.trim()))
    ?.trim()
    .slice(8)
    .trim();
  // The strict reader keeps quoted-printable as written; some 3.0 writers use it all the same.
  if ((version === '3.0' || version === '4.0') && !lines.some(isQuotedPrintable)) {
    try {
      return icalProps(lines);
    } catch {
      // A card the strict reader refuses is read line by line below.
    }
  }
  return ownProps(lines);
}

const clean = (text: string | undefined) => (text ?? '').trim();

function labelFor(prop: Prop, props: readonly Prop[]): string {
  const other = labelOfType('');
  const typed = labelOfType(prop.type);
  // Address books that group an item with a label ("item1.EMAIL" and "item1.X-ABLabel").
  const named = typed === other && prop.group ? props.find((p) => p.group === prop.group && p.name === 'X-ABLABEL') : undefined;
  if (!named) return typed;
  const text = named.text.replace(/^_\$!<|>!\$_$/g, '').trim();
  const label = labelOfType(text);
  return label === other && text ? text : label;
}

function photoOf(prop: Prop): string | undefined {
  const value = prop.text.trim();
  if (!value || /^https?:/i.test(value)) return undefined;
  if (/^data:/i.test(value)) return safePhoto(value);
  return photoFromBase64(value, prop.params.TYPE ?? '');
}

function contactOf(props: readonly Prop[]): Contact | null {
  const out: Partial<Contact> = {};
  const emails: ContactEmail[] = [];
  const phones: ContactPhone[] = [];
  const addresses: ContactAddress[] = [];
  let email = '';
  let fn = '';
  let n: string[] = [];
  const simple: Record<string, keyof Contact> = {
    NICKNAME: 'nickname',
    'X-PELMORN-PHONETIC': 'phonetic',
    BDAY: 'birthday',
    'X-PELMORN-ANNIVERSARY': 'anniversary',
    URL: 'website',
    TITLE: 'jobTitle',
    NOTE: 'notes',
    'X-PELMORN-OFFICE': 'office',
    'X-PELMORN-ASSISTANT': 'assistant',
  };
  for (const prop of props) {
    const value = clean(prop.text);
    if (prop.name === 'FN') fn = value;
    else if (prop.name === 'N') n = prop.parts.map(clean);
    else if (prop.name in simple) {
      if (value) (out as Record<string, unknown>)[simple[prop.name]] = value;
    } else if (prop.name === 'X-PELMORN-FAVORITE') {
      if (prop.text === '1') out.favorite = true;
    } else if (prop.name === 'ORG') {
      const [company, department] = prop.parts.map(clean);
      if (company) out.company = company;
      if (department) out.department = department;
    } else if (prop.name === 'CATEGORIES') {
      const items = prop.items.map(clean).filter(Boolean);
      if (items.length) out.categories = items;
    } else if (prop.name === 'EMAIL') {
      const address = value.replace(/^mailto:/i, '');
      if (!address) continue;
      if (!email) email = address;
      else if (address.toLowerCase() !== email.toLowerCase()) emails.push({ label: labelFor(prop, props), email: address });
    } else if (prop.name === 'TEL') {
      const number = value.replace(/^tel:/i, '');
      if (number) phones.push({ label: labelFor(prop, props), number });
    } else if (prop.name === 'ADR') {
      const [street, city, region, postalCode, country] = prop.parts.slice(2, 7).map(clean);
      if (!street && !city && !postalCode) continue;
      const address: ContactAddress = { label: labelFor(prop, props) };
      if (street) address.street = street;
      if (city) address.city = city;
      if (region) address.region = region;
      if (postalCode) address.postalCode = postalCode;
      if (country) address.country = country;
      addresses.push(address);
    } else if (prop.name === 'PHOTO') {
      const photo = photoOf(prop);
      if (photo) out.photo = photo;
    }
  }
  if (!email) return null;
  const [family = '', given = '', middle = '', prefix = '', suffix = ''] = n;
  const name = fn || [given, middle, family].filter(Boolean).join(' ') || email;
  const contact: Contact = { id: contactIdOf(email), name, email, hue: hueOf(email) };
  if (given) contact.firstName = given;
  if (middle) contact.middleName = middle;
  if (family) contact.lastName = family;
  if (prefix) contact.title = prefix;
  if (suffix) contact.suffix = suffix;
  if (emails.length) contact.emails = emails;
  if (phones.length) contact.phones = phones;
  if (addresses.length) contact.addresses = addresses;
  return { ...contact, ...out };
}

/** Every card with an address; the number of cards without one. */
export function readVcardsCounted(text: string): { contacts: Contact[]; skipped: number } {
  const contacts: Contact[] = [];
  let skipped = 0;
  for (const lines of splitCards(text)) {
    const contact = contactOf(propsOf(lines));
    if (contact) contacts.push(contact);
    else skipped++;
  }
  return { contacts, skipped };
}

export function readVcards(text: string): Contact[] {
  return readVcardsCounted(text).contacts;
}
