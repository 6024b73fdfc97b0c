import { describe, expect, it } from 'vitest';
import type { Contact } from '../../model/types';
import { railContacts, type RailSort } from './railContacts';

const contact = (name: string, email: string, company?: string): Contact => ({ id: `c-${email}`, name, email, hue: 0, ...(company ? { company } : {}) });
const book = [
  contact('Úrsula Peña', 'ursula@x.test', 'Zeta'),
  contact('Ana Ruiz', 'ana@x.test'),
  contact('José Núñez', 'JOSE@x.test', 'Álamo'),
  contact('Bea Soto', 'bea@x.test'),
];
const counts = new Map([
  ['jose@x.test', 5],
  ['bea@x.test', 5],
  ['ursula@x.test', 1],
]);
const names = (sort: RailSort, query = '') => railContacts(book, query, sort, counts, 'es').map((c) => c.name);

describe("the calendar rail's contacts", () => {
  it.each([
    ['frequency', ['Bea Soto', 'José Núñez', 'Úrsula Peña', 'Ana Ruiz']],
    ['name', ['Ana Ruiz', 'Bea Soto', 'José Núñez', 'Úrsula Peña']],
    ['company', ['José Núñez', 'Úrsula Peña', 'Ana Ruiz', 'Bea Soto']],
  ] as const)('sorted by %s', (sort, expected) => {
    expect(names(sort)).toEqual(expected);
  });

  it.each([
    ['nunez', ['José Núñez']],
    ['URSU', ['Úrsula Peña']],
    ['alamo', ['José Núñez']],
    ['nadie', []],
  ])('a search for %j folds accents and case', (query, expected) => {
    expect(names('name', query)).toEqual(expected);
  });
});
