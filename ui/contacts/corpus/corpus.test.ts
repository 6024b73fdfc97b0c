import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { importContactsText } from '../files/contactsFiles';
import { contactsFileText } from '../files/fileText';

const read = (name: string) => contactsFileText(new Uint8Array(readFileSync(join(__dirname, name))));
const load = (name: string) => importContactsText(name, read(name));

describe('the hand-made corpus of other address books', () => {
  it('keeps grouped addresses of an item-labelled vCard and splits structured values only at unescaped semicolons', () => {
    const { contacts, format } = load('grouped-items.vcf');
    expect(format).toBe('vcard');
    expect(contacts).toHaveLength(1);
    expect(contacts[0]).toMatchObject({
      id: 'c-lucia@taller-rio.test',
      name: 'Dra. Lucía Quiroga',
      email: 'lucia@taller-rio.test',
      firstName: 'Lucía',
      lastName: 'Quiroga',
      title: 'Dra.',
      company: 'Taller Río, Hermanos',
      department: 'Compras',
      emails: [{ label: 'Casa', email: 'lucia.casa@correo.test' }],
      phones: [{ label: 'Taller', number: '+54 11 4000 1234' }],
      addresses: [{ label: 'Trabajo', street: 'Av. Libertador 100, piso 3', city: 'Buenos Aires', region: 'CABA', postalCode: '1425', country: 'Argentina' }],
      notes: 'Trae los planos\nlos martes',
    });
  });

  it('reads the address columns of a Google export and its groups', () => {
    const { contacts, format } = load('google.csv');
    expect(format).toBe('csv');
    expect(contacts.map((c) => c.email)).toEqual(['tomas@ferrer.test', 'marta.lind@nube.test']);
    expect(contacts[0]).toMatchObject({
      name: 'Tomás Ferrer',
      firstName: 'Tomás',
      lastName: 'Ferrer',
      company: 'Obras Ferrer',
      emails: [{ label: 'Otro', email: 't.ferrer@obra.test' }],
      phones: [{ label: 'Móvil', number: '+34 600 111 222' }],
      categories: ['* myContacts ::: Amigos'],
    });
  });

  it('unfolds a base64 photo into a data URL of its type', () => {
    const [iris] = load('photo.vcf').contacts;
    expect(iris.photo).toBe(`data:image/png;base64,${readFileSync(join(__dirname, 'photo.base64'), 'utf8').trim()}`);
  });

  it('reads the same CSV alike in UTF-8 and in Windows-1252', () => {
    const utf8 = load('latin-utf8.csv').contacts;
    expect(utf8).toEqual(load('latin-1252.csv').contacts);
    expect(utf8[0]).toMatchObject({ name: 'Begoña Núñez', company: 'Cerámica Ñandú', notes: 'Café, té y más' });
  });

  it('reads vCard 2.1 quoted-printable in its charset, drops remote photos and skips a broken card without throwing', () => {
    const result = load('old-21.vcf');
    expect(result.format).toBe('vcard');
    expect(result.skipped).toBe(1);
    expect(result.contacts).toHaveLength(1);
    const [jose] = result.contacts;
    expect(jose).toMatchObject({ name: 'José Peña', lastName: 'Peña', firstName: 'José', email: 'jose@pena.test', notes: 'Primera línea\r\nSegunda línea' });
    expect(jose.phones).toEqual([{ label: 'Móvil', number: '+52 55 1234 5678' }]);
    expect(jose).not.toHaveProperty('photo');
  });

  it('reads vCard 4.0 with uri phones, quoted type lists and categories', () => {
    const [noor] = load('modern-40.vcf').contacts;
    expect(noor).toMatchObject({
      name: 'Noor Haddad',
      email: 'noor@haddad.test',
      emails: [{ label: 'Casa', email: 'noor.home@haddad.test' }],
      phones: [{ label: 'Móvil', number: '+44-20-7946-0000' }],
      birthday: '1990-02-14',
      categories: ['Clientes', 'VIP'],
    });
    expect(noor).not.toHaveProperty('photo');
  });

  it('decodes LDIF values written with two colons as UTF-8 base64', () => {
    const { contacts, format } = load('people.ldif');
    expect(format).toBe('ldif');
    expect(contacts[0]).toMatchObject({
      name: 'José',
      firstName: 'José',
      lastName: 'Álvarez',
      company: 'Fábrica',
      phones: [{ label: 'Móvil', number: '+1 555 0100' }],
    });
    expect(contacts[1]).toMatchObject({ name: 'Ana Ortiz', notes: 'Clienta desde 2019' });
  });

  it('takes the delimiter from the header line: semicolons and tabs', () => {
    const semi = load('semicolon.csv');
    expect(semi.contacts.map((c) => [c.name, c.email, c.company])).toEqual([
      ['Rosa Paz', 'rosa@paz.test', 'Vivero Paz'],
      ['Iván Soto', 'IVAN@soto.test', undefined],
    ]);
    const tabbed = load('tabbed.tsv');
    expect(tabbed.format).toBe('csv');
    expect(tabbed.contacts).toEqual([
      expect.objectContaining({ name: 'Omar Ruiz', firstName: 'Omar', lastName: 'Ruiz', notes: 'Prefiere llamadas, no correos' }),
    ]);
  });

  it('reads another program JSON array without its photos', () => {
    const { contacts, format, own } = load('foreign.json');
    expect([format, own]).toEqual(['json', undefined]);
    expect(contacts.map((c) => [c.name, c.email])).toEqual([
      ['Kai Moreno', 'kai@moreno.test'],
      ['Lía Sol', 'lia@sol.test'],
    ]);
    expect(contacts[0]).not.toHaveProperty('photo');
  });

  it('reads the own JSON at version 1 whole, and at version 2 as a plain contacts array', () => {
    const v1 = load('own-v1.json');
    expect(v1.own).toBe(true);
    expect(v1.contacts[0]).toEqual({
      id: 'c-rita@own.test',
      name: 'Rita Vega',
      email: 'Rita@own.test',
      hue: 17,
      updatedAt: '2026-01-09T08:00:00.000Z',
      phones: [{ label: 'Casa', number: '+1 555 0199' }],
      categories: ['Familia'],
      favorite: true,
      photo: 'data:image/png;base64,iVBORw0KGgo=',
    });
    expect(v1.contacts[1]).not.toHaveProperty('photo');
    const v2 = load('own-v2.json');
    expect([v2.format, v2.own, v2.contacts.map((c) => c.email)]).toEqual(['json', undefined, ['vera@luz.test']]);
  });
});
