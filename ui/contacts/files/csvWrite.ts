// The CSV this program writes: byte-order mark, 23 named columns, CRLF rows.
import type { Contact } from '../../model/types';
import { splitFullName } from './names';

export const CSV_COLUMNS = [
  'First Name',
  'Last Name',
  'E-mail Address',
  'Middle Name',
  'Title',
  'Suffix',
  'Nickname',
  'E-mail 2 Address',
  'Mobile Phone',
  'Business Phone',
  'Company',
  'Job Title',
  'Department',
  'Office Location',
  'Business Street',
  'Business City',
  'Business State',
  'Business Postal Code',
  'Business Country',
  'Web Page',
  'Birthday',
  'Notes',
  'Categories',
] as const;

const MOBILE = /m[oó]vil|cel|mobile|cell/i;
const WORK_PHONE = /trabajo|work|oficina|office/i;
const WORK_ADDRESS = /trabajo|work/i;

function csvField(value: string): string {
  return /[",\r\n]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
}

function row(c: Contact): string[] {
  const split = splitFullName(c.name?.trim() ? c.name : c.email);
  const phones = c.phones ?? [];
  const mobile = phones.find((p) => MOBILE.test(p.label));
  const business = phones.find((p) => WORK_PHONE.test(p.label)) ?? phones.find((p) => p !== mobile);
  const addresses = c.addresses ?? [];
  const place = addresses.find((a) => WORK_ADDRESS.test(a.label)) ?? addresses[0];
  return [
    c.firstName || split.given,
    c.lastName || split.family,
    c.email.trim(),
    c.middleName,
    c.title,
    c.suffix,
    c.nickname,
    c.emails?.[0]?.email,
    mobile?.number,
    business?.number,
    c.company,
    c.jobTitle,
    c.department,
    c.office,
    place?.street,
    place?.city,
    place?.region,
    place?.postalCode,
    place?.country,
    c.website,
    c.birthday,
    c.notes,
    c.categories?.join(', '),
  ].map((v) => v ?? '');
}

export function writeCsv(contacts: readonly Contact[]): string {
  const rows = [[...CSV_COLUMNS], ...contacts.map(row)];
  return '\uFEFF' + rows.map((r) => r.map(csvField).join(',')).join('\r\n') + '\r\n';
}
