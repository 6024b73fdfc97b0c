import { describe, expect, it } from 'vitest';
import type { Contact, Message, Person } from '../model/types';
import { contactMatches, filterContacts, mergeContacts, mergeImportedContacts, upsertContact } from './contacts';
import { completeAddress, nameFromAddress, newContactSuggestion, suggestContacts } from './contactSuggest';
import { addressCounts, frequentSenders, isAutomaticSender } from './frequentSenders';

const now = new Date('2026-03-05T09:00:00Z');
const c = (name: string, email: string, extra: Partial<Contact> = {}): Contact => ({ id: `c-${email.toLowerCase()}`, name, email, hue: 1, ...extra });
const person = (email: string, name = ''): Person => ({ id: email, name, email, hue: 0 });
const message = (from: Person, to: Person[] = [], cc: Person[] = []) => ({ from, to, cc, bcc: [] }) as unknown as Message;

describe('saving a contact', () => {
  it('stores the address as typed with a folded id, and a lower-case save updates the same contact', () => {
    const first = upsertContact([], { email: 'Ana Peña <ÁNA.Peña@Correo.test>', name: 'Ana Peña' }, now)!;
    expect(first).toMatchObject({ created: true, contact: { id: 'c-ana.pena@correo.test', email: 'ÁNA.Peña@Correo.test', name: 'Ana Peña' } });
    const again = upsertContact(first.contacts, { email: 'ána.peña@correo.test', name: 'Ana P.' }, now)!;
    expect(again.contacts).toHaveLength(1);
    expect(again).toMatchObject({ created: false, renamed: true, contact: { id: 'c-ana.pena@correo.test', name: 'Ana P.' } });
  });

  it('merges an edit of A that takes B address into B and removes A', () => {
    const book = [c('A', 'a@x.test', { company: 'Old' }), c('B', 'b@x.test', { notes: 'keep' })];
    const result = upsertContact(book, { id: 'c-a@x.test', email: 'B@x.test', name: 'A now', company: 'New' }, now)!;
    expect(result.contacts.map((x) => x.id)).toEqual(['c-b@x.test']);
    expect(result).toMatchObject({ created: false, renamed: true, contact: { email: 'b@x.test', name: 'A now', company: 'New', notes: 'keep' } });
  });

  it('uses the address as the name when the name is empty', () => {
    expect(upsertContact([], { email: 'solo@x.test', name: '  ' }, now)!.contact.name).toBe('solo@x.test');
  });
});

describe('merging and matching', () => {
  it('replaces a known contact only when the incoming one is at least as new', () => {
    const dated = c('Dated', 'd@x.test', { updatedAt: '2026-01-01T00:00:00Z' });
    const undated = c('Undated', 'u@x.test');
    const book = [dated, undated];
    const merged = mergeContacts(book, [c('No date', 'D@x.test'), c('Also none', 'u@x.test'), c('New', 'n@x.test'), c('', '  ')]);
    expect(merged.map((x) => x.name)).toEqual(['Dated', 'Also none', 'New']);
    expect(mergeContacts(book, [c('Later', 'd@x.test', { updatedAt: '2026-02-01T00:00:00Z' })])[0].name).toBe('Later');
  });

  it('counts an import as added or updated against the book, even when the older entry stays', () => {
    const book = [c('Dated', 'd@x.test', { updatedAt: '2026-01-01T00:00:00Z' }), c('Same', 's@x.test')];
    const result = mergeImportedContacts(book, [c('Renamed', 'D@X.test'), c('Same', 's@x.test'), c('Fresh', 'f@x.test')]);
    expect([result.added, result.updated]).toEqual([1, 1]);
    expect(result.contacts.map((x) => x.name)).toEqual(['Dated', 'Same', 'Fresh']);
  });

  it('matches folded text across every searchable field; an empty query matches all', () => {
    const josé = c('José Núñez', 'jn@x.test', { phones: [{ label: 'Móvil', number: '+34 600' }], addresses: [{ label: 'Casa', city: 'Cádiz' }] });
    expect(['jose', 'NUNEZ', '+34 6', 'cadiz', ''].map((q) => contactMatches(josé, q))).toEqual([true, true, true, true, true]);
    expect(contactMatches(josé, 'madrid')).toBe(false);
    expect(filterContacts([josé, c('Otro', 'o@x.test')], '  ')).toHaveLength(2);
  });
});

describe('suggestions while typing', () => {
  const book = [c('Marta Ruiz', 'zeta@x.test'), c('Zoe', 'mariano@x.test'), c('Ana Mar', 'ana@x.test'), c('Bea', 'bea.mar@x.test'), c('Mario', 'mario@x.test')];

  it('ranks name starts, address starts, name contains, address contains, then weight, and leaves out what is written', () => {
    const weight = new Map([['mariano@x.test', 5]]);
    expect(suggestContacts({ query: 'Mario <mario@x.test>, ma', contacts: book, weight }).map((x) => x.name)).toEqual(['Marta Ruiz', 'Zoe', 'Ana Mar', 'Bea']);
    expect(suggestContacts({ query: 'x, ', contacts: book })).toEqual([]);
    expect(suggestContacts({ query: 'mar', contacts: book, exclude: ['ZETA@x.test'], limit: 2 }).map((x) => x.name)).toEqual(['Mario', 'Zoe']);
  });

  it('completes the written text with the chosen address', () => {
    expect(completeAddress('a@x.test,  ma', book[0])).toBe('a@x.test, zeta@x.test, ');
    expect(completeAddress('ma', book[0])).toBe('zeta@x.test, ');
  });

  it('offers to create a contact only for an unknown address with a local part of four or more', () => {
    expect(newContactSuggestion({ query: 'x@y.test, abc@nuevo.test', contacts: book })).toBeNull();
    expect(newContactSuggestion({ query: 'abcd@nuevo.test', contacts: book })).toEqual({ email: 'abcd@nuevo.test', name: 'Abcd' });
    expect(newContactSuggestion({ query: 'MARIO@x.test', contacts: book })).toBeNull();
    expect(newContactSuggestion({ query: 'Lola Flores <lola.f@x.test>', contacts: book })).toEqual({ email: 'lola.f@x.test', name: 'Lola Flores' });
    expect(newContactSuggestion({ query: 'Juan_Perez+News <juan_perez+news@x.test>', contacts: book })?.name).toBe('Juan Perez');
    expect(nameFromAddress('ana.maria-lopez+tag@x.test')).toBe('Ana Maria Lopez');
  });
});

describe('frequent senders', () => {
  it.each([
    ['noreply-billing', true],
    ['no-reply', true],
    ['avisos', true],
    ['avisos2', false],
    ['no.reply', false],
    ['Notifications+x', true],
    ['postmaster', true],
    ['bounce', true],
  ])('takes %s as automatic: %s', (local, automatic) => {
    expect(isAutomaticSender(`${local}@x.test`)).toBe(automatic);
  });

  it('counts every role, leaves out contacts, own and automatic senders, and sorts by count then name', () => {
    const messages = [
      message(person('lu@x.test', 'Lu'), [person('me@x.test')]),
      message(person('noreply-x@x.test', 'Robot')),
      message(person('known@x.test', 'Known')),
      message(person('zed@x.test', 'Zed'), [person('LU@x.test')]),
      message(person('me@x.test', 'Me'), [person('zed@x.test')], [person('zed@x.test')]),
      message(person('no.reply@x.test', 'Ale')),
    ];
    expect(addressCounts(messages).get('zed@x.test')).toBe(3);
    const list = frequentSenders([c('Known', 'known@x.test')], messages, { own: ['ME@x.test'] });
    expect(list.map((e) => [e.contact.name, e.count])).toEqual([
      ['Zed', 3],
      ['Lu', 2],
      ['Ale', 1],
    ]);
    expect(list[0].contact).toMatchObject({ id: 'c-zed@x.test', email: 'zed@x.test' });
    expect(frequentSenders([], messages, { limit: 1 })).toHaveLength(1);
  });
});
