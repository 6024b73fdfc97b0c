import { describe, expect, it } from 'vitest';
import type { Contact } from '../model/types';
import { categoriesOf, contactWeights, groupContacts, sortKey } from './order';

const c = (name: string, extra: Partial<Contact> = {}): Contact => ({ id: `c-${name}`, name, email: `${name.replace(/\s/g, '.')}@x.test`, hue: 0, ...extra });

describe('the contacts page order', () => {
  it.each([
    [c('Ana María Ruiz'), 'last', 'Ruiz'],
    [c('Ana', { lastName: 'Zeta' }), 'last', 'Zeta'],
    [c('Cher'), 'last', 'Cher'],
    [c('Ana María Ruiz'), 'first', 'Ana'],
    [c('Ana Ruiz', { firstName: 'Anita' }), 'first', 'Anita'],
    [c('Ana Ruiz'), 'company', 'Ana Ruiz'],
    [c('Ana Ruiz', { company: 'Óptica' }), 'company', 'Óptica'],
  ] as const)('keys %j by %s as %s', (contact, sort, key) => {
    expect(sortKey(contact, sort)).toBe(key);
  });

  it('groups by the accent-free first letter, with "#" last in either direction', () => {
    const book = [c('Bo Álvarez'), c('Al Zorro'), c('007'), c('Cy Ávila'), c('Dee Bello')];
    const asc = groupContacts(book, 'last', false, 'es');
    expect(asc.map((g) => [g.letter, g.contacts.map((x) => x.name)])).toEqual([
      ['A', ['Bo Álvarez', 'Cy Ávila']],
      ['B', ['Dee Bello']],
      ['Z', ['Al Zorro']],
      ['#', ['007']],
    ]);
    expect(groupContacts(book, 'last', true, 'es').map((g) => g.letter)).toEqual(['Z', 'B', 'A', '#']);
  });

  it('lists distinct categories in collation order and weighs by the highest count', () => {
    expect(categoriesOf([c('a', { categories: ['Zeta', 'ámbar'] }), c('b', { categories: ['Zeta', 'Beta'] })], 'es')).toEqual(['ámbar', 'Beta', 'Zeta']);
    const book = [c('a'), c('b')];
    const weights = contactWeights(book, new Map([['a@x.test', 4]]));
    expect([weights.get('c-a'), weights.get('c-b')]).toEqual([
      { count: 4, weight: 1 },
      { count: 0, weight: 0 },
    ]);
    expect(contactWeights(book, new Map()).get('c-a')).toEqual({ count: 0, weight: 0 });
  });
});
