import { describe, expect, it } from 'vitest';
import { newEventDraft } from './eventDraft';
import { addGuests } from './eventGuests';
import type { Contact } from './types';

const contacts: Contact[] = [{ id: 'c-jose@x.test', name: 'José Núñez', email: 'José@x.test', hue: 12 }];
const draft = { ...newEventDraft(new Date(2026, 11, 16, 10), 'acc-1', 'x'), attendees: [{ id: 'p-ana', name: 'Ana', email: 'ana@x.test', hue: 0 }] };

describe('guests typed into the event editor', () => {
  it.each([
    ['a new required guest', 'bea@x.test', false, ['ana@x.test', 'bea@x.test'], [], null],
    ['an optional guest', 'Bea <bea@x.test>', true, ['ana@x.test'], ['bea@x.test'], null],
    ['an optional guest already required, in capitals', 'ANA@x.test', true, ['ana@x.test'], [], 'duplicate'],
    ["a contact's address, accents folded, joins as the contact", 'jose@x.test', true, ['ana@x.test'], ['José@x.test'], null],
    ['nothing readable', 'ana', false, ['ana@x.test'], [], 'invalid'],
  ] as const)('%s', (_name, text, optional, required, optionalOnes, problem) => {
    const result = addGuests(draft, text, contacts, optional);
    expect(result.problem).toBe(problem);
    expect(result.draft.attendees.map((p) => p.email)).toEqual(required);
    expect(result.draft.optionalAttendees.map((p) => p.email)).toEqual(optionalOnes);
  });
});
