// Contacts from the CSV files of other address books, found by a tolerant header matcher.
import Papa from 'papaparse';
import type { Contact, ContactAddress } from '../../model/types';
import { hueOf } from '../../shared/fnv';
import { contactIdOf } from '../../shared/contacts';
import { splitFullName } from './names';

/** Comma, semicolon or tab: whichever the header line (outside quotes) holds most, comma on a tie. */
export function csvDelimiter(text: string): ',' | ';' | '\t' {
  const counts = { ',': 0, ';': 0, '\t': 0 };
  let quoted = false;
  for (const c of text) {
    if (c === '"') quoted = !quoted;
    else if (!quoted && (c === '\n' || c === '\r')) break;
    else if (!quoted && c in counts) counts[c as keyof typeof counts]++;
  }
  if (counts['\t'] > counts[','] && counts['\t'] >= counts[';']) return '\t';
  if (counts[';'] > counts[',']) return ';';
  return ',';
}

export function parseCsv(text: string, delimiter = csvDelimiter(text.replace(/^\uFEFF/, ''))): string[][] {
  const body = text.replace(/^\uFEFF/, '');
  if (!body) return [];
  const result = Papa.parse<string[]>(body, { delimiter, quoteChar: '"', escapeChar: '"', newline: undefined, skipEmptyLines: false });
  const rows = result.data.filter((r) => Array.isArray(r));
  // A final line break leaves no row behind.
  if (rows.length && rows[rows.length - 1].length === 1 && rows[rows.length - 1][0] === '') rows.pop();
  return rows;
}

export function normalizeHeader(header: string): string {
  return header
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
}

const ALIASES = {
  email: ['e mail 1 value', 'e mail address', 'email address', 'email', 'correo', 'correo electronico', 'direccion de correo electronico'],
  given: ['given name', 'first name', 'nombre'],
  family: ['family name', 'last name', 'apellido'],
  middle: ['additional name', 'middle name', 'segundo nombre'],
  full: ['name', 'nombre completo', 'full name'],
  title: ['prefix', 'title', 'tratamiento'],
  suffix: ['suffix', 'sufijo'],
  nickname: ['nickname', 'alias'],
  company: ['organization 1 name', 'company', 'organizacion', 'empresa'],
  jobTitle: ['organization title', 'job title', 'puesto', 'cargo'],
  department: ['department', 'departamento', 'organizacion 2 name'],
  office: ['office location', 'office', 'oficina'],
  street: ['business street', 'address 1 street', 'calle', 'direccion'],
  city: ['business city', 'address 1 city', 'ciudad'],
  region: ['business state', 'address 1 region', 'provincia', 'estado'],
  postalCode: ['business postal code', 'address 1 postal code', 'codigo postal'],
  country: ['business country region', 'address 1 country', 'pais'],
  website: ['web page', 'website', 'sitio web', 'pagina web'],
  birthday: ['birthday', 'cumpleanos', 'fecha de nacimiento'],
  notes: ['notes', 'notas', 'note'],
  categories: ['categories', 'categorias', 'group membership'],
} as const;

type Column = keyof typeof ALIASES;

function findColumn(headers: readonly string[], aliases: readonly string[]): number {
  for (const alias of aliases) {
    const at = headers.indexOf(alias);
    if (at >= 0) return at;
  }
  return -1;
}

function addressColumns(headers: readonly string[], main: number): number[] {
  const out = [main];
  headers.forEach((h, i) => {
    if (h.startsWith('e mail ') && h.endsWith('value') && !out.includes(i)) out.push(i);
  });
  headers.forEach((h, i) => {
    if (h.startsWith('email ') && !h.includes('type') && !out.includes(i)) out.push(i);
  });
  return out;
}

function phoneColumns(headers: readonly string[]): number[] {
  const picked = new Set<number>();
  headers.forEach((h, i) => {
    if (h.startsWith('phone ') || h.startsWith('telefono ')) picked.add(i);
  });
  for (const alias of ['mobile phone', 'home phone', 'business phone', 'other phone', 'telefono', 'movil']) {
    const at = headers.indexOf(alias);
    if (at >= 0) picked.add(at);
  }
  return [...picked].filter((i) => !headers[i].includes('type')).sort((a, b) => a - b);
}

const textFields = ['title', 'suffix', 'nickname', 'company', 'jobTitle', 'department', 'office', 'website', 'birthday', 'notes'] as const;

export function contactsFromCsv(text: string): Contact[] {
  const rows = parseCsv(text);
  if (rows.length < 2) return [];
  const headers = rows[0].map(normalizeHeader);
  const col = {} as Record<Column, number>;
  for (const key of Object.keys(ALIASES) as Column[]) col[key] = findColumn(headers, ALIASES[key]);
  const out: Contact[] = [];
  if (col.email < 0) {
    for (const row of rows.slice(1)) {
      const [first = '', last = '', address = ''] = row.map((c) => c.trim());
      if (!address.includes('@')) continue;
      out.push({ id: contactIdOf(address), name: [first, last].filter(Boolean).join(' ') || address, email: address, hue: hueOf(address) });
    }
    return out;
  }
  const emailCols = addressColumns(headers, col.email);
  const phoneCols = phoneColumns(headers);
  const seen = new Set<string>();
  for (const row of rows.slice(1)) {
    const cell = (i: number) => (i >= 0 ? (row[i] ?? '').trim() : '');
    const addresses = emailCols.map(cell).filter((a) => a.includes('@'));
    const email = addresses[0];
    if (!email || seen.has(email.toLowerCase())) continue;
    seen.add(email.toLowerCase());
    const split = col.full >= 0 ? splitFullName(cell(col.full)) : { given: '', family: '' };
    const given = col.given >= 0 ? cell(col.given) : split.given;
    const family = col.family >= 0 ? cell(col.family) : split.family;
    const middle = cell(col.middle);
    const name = [given, middle, family].filter(Boolean).join(' ') || cell(col.full) || email;
    const contact: Contact = { id: contactIdOf(email), name, email, hue: hueOf(email) };
    if (given) contact.firstName = given;
    if (middle) contact.middleName = middle;
    if (family) contact.lastName = family;
    for (const key of textFields) {
      const value = cell(col[key]);
      if (value) contact[key] = value;
    }
    const extra = addresses.slice(1).filter((a) => a.toLowerCase() !== email.toLowerCase());
    if (extra.length) contact.emails = extra.map((a) => ({ label: 'Otro', email: a }));
    const numbers = phoneCols.map(cell).filter(Boolean);
    if (numbers.length) contact.phones = numbers.map((number, i) => ({ label: i === 0 ? 'Móvil' : 'Otro', number }));
    const place: ContactAddress = { label: 'Trabajo' };
    for (const key of ['street', 'city', 'region', 'postalCode', 'country'] as const) {
      const value = cell(col[key]);
      if (value) place[key] = value;
    }
    if (place.street || place.city || place.postalCode) contact.addresses = [place];
    const categories = cell(col.categories)
      .split(/[,;]/)
      .map((c) => c.trim())
      .filter(Boolean);
    if (categories.length) contact.categories = categories;
    out.push(contact);
  }
  return out;
}
