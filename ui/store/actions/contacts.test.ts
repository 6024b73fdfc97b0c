import { vi } from 'vitest';
import { baseMailbox, fakeClockPerTest, started } from '../testEnv';

fakeClockPerTest(new Date(2026, 2, 18, 10, 0));

describe('contact actions', () => {
  it('saves, renames, deletes and puts back a contact, saving the mailbox each time', async () => {
    const t = await started(baseMailbox());
    const s = () => t.mail.getState();
    const created = s().saveContact({ email: 'Rosa <ROSA@x.test>', name: 'Rosa' })!;
    expect(created).toMatchObject({
      created: true,
      renamed: false,
      contact: { id: 'c-rosa@x.test', email: 'ROSA@x.test', updatedAt: new Date().toISOString() },
    });
    expect(s().saveContact({ email: 'rosa@x.test', name: 'Rosa Paz' })).toMatchObject({ created: false, renamed: true, contacts: [{ name: 'Rosa Paz' }] });
    expect(s().saveContact({ email: 'not an address' })).toBeNull();
    const removed = s().deleteContact('ROSA@X.TEST')!;
    expect(removed.name).toBe('Rosa Paz');
    expect(s().mailbox!.contacts).toEqual([]);
    expect(s().deleteContact('c-rosa@x.test')).toBeNull();
    s().restoreContact(removed);
    s().restoreContact(removed);
    expect(s().mailbox!.contacts).toEqual([removed]);
    await vi.advanceTimersByTimeAsync(300);
    expect(t.store.stored!.contacts).toEqual([removed]);
  });

  it('imports by the merge rule and leaves the mailbox alone when nothing changes', async () => {
    const t = await started(baseMailbox());
    const s = () => t.mail.getState();
    const rita = { id: 'c-rita@x.test', name: 'Rita', email: 'rita@x.test', hue: 1 };
    expect(s().importContacts([rita, { ...rita, id: 'c-leo@x.test', email: 'leo@x.test', name: 'Leo' }])).toEqual({ added: 2, updated: 0 });
    const before = s().mailbox;
    expect(s().importContacts([rita])).toEqual({ added: 0, updated: 0 });
    expect(s().mailbox).toBe(before);
    expect(s().importContacts([{ ...rita, name: 'Rita V.' }])).toEqual({ added: 0, updated: 1 });
    expect(s().mailbox!.contacts.map((c) => c.name)).toEqual(['Rita V.', 'Leo']);
  });
});
