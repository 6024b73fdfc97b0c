import { describe, expect, it } from 'vitest';
import { upsertContact } from '../shared/contacts';
import { draftOf, editorProblem, inputOf, isDuplicate } from './editorDraft';

const now = new Date('2026-03-05T10:00:00Z');

describe('the contact editor draft', () => {
  it.each([
    [{ email: '', name: '' }, 'contacts.addressRequired'],
    [{ email: 'no address', name: '' }, 'contacts.addressInvalid'],
    [{ email: 'a@b.test', name: ' ' }, 'contacts.nameRequired'],
    [{ email: 'Ana <a@b.test>', name: 'Ana' }, null],
  ])('reports %j as %s', (fields, problem) => {
    expect(editorProblem({ ...draftOf(null), ...fields })).toBe(problem);
  });

  it('saves what it opened with, clears emptied fields and splits categories at commas', () => {
    const saved = upsertContact([], { email: 'leo@x.test', name: 'Leo', company: 'ACME', categories: ['A'] }, now)!.contact;
    const draft = { ...draftOf(saved), company: '  ', categories: 'Familia, , Trabajo ' };
    const again = upsertContact([saved], inputOf(draft), now)!.contact;
    expect(again).not.toHaveProperty('company');
    expect(again.categories).toEqual(['Familia', 'Trabajo']);
    expect(isDuplicate(draftOf(null, { email: 'LEO@x.test' }), [saved])).toBe(true);
    expect(isDuplicate(draft, [saved])).toBe(false);
  });
});
