import { byDateThenId, groupThreads, localSearch, searchMailbox, senderShares, threadMessages } from './search';
import { account, mailboxWith, message, person } from './testkit';

describe('search', () => {
  const many = Array.from({ length: 41 }, (_, i) => message(`m${i}`, { subject: `Informe ${i}` }));
  const mb = mailboxWith(many, {
    contacts: Array.from({ length: 8 }, (_, i) => ({ id: `c-${i}`, name: `Informe ${i}`, email: `i${i}@x.com`, hue: 0 })),
  });

  it('caps messages at 40 in list order and contacts at 6', () => {
    const out = localSearch(mb, '  INFORME ');
    expect(out.messages).toHaveLength(40);
    expect(out.messages[0].id).toBe('m0');
    expect(out.messages[39].id).toBe('m39');
    expect(out.contacts).toHaveLength(6);
  });

  it('gives nothing for a blank query without asking the index', async () => {
    const search = vi.fn();
    expect(await searchMailbox({ search }, mb, '   ')).toEqual({ messages: [], contacts: [], labels: [] });
    expect(search).not.toHaveBeenCalled();
  });

  it('narrows by the index yet shows only messages holding the query, accents and case folded', async () => {
    const box = mailboxWith(
      [
        message('acc', { subject: 'Reunión mañana' }),
        message('plain', { subject: 'reunion manana' }),
        message('apart', { subject: 'reunion de la manana' }),
        message('other', { subject: 'reunion manana', accountId: 'acc-2' }),
      ],
      { accounts: [account('acc-1'), account('acc-2')], labels: [{ id: 'l', name: 'Reunion manana semanal', color: '#000000' }] },
    );
    const search = vi.fn(async () => ['acc', 'plain', 'apart', 'other', 'gone']);
    const out = await searchMailbox({ search }, box, 'Reunion manana', { accountId: 'acc-1' });
    expect(search).toHaveBeenCalledWith('Reunion manana', { accountId: 'acc-1' });
    expect(out.messages.map((m) => m.id)).toEqual(['acc', 'plain']);
    expect(out.labels.map((l) => l.id)).toEqual(['l']);
    // No index answer: the plain scan.
    const none = await searchMailbox({ search: async () => null }, box, 'reunion manana');
    expect(none.messages.map((m) => m.id)).toEqual(['acc', 'plain', 'other']);
  });

  it.each([
    ['cumpleanos', 'Feliz cumpleaños, Lucía', true],
    ['CUMPLEAÑOS', 'feliz cumpleanos', true],
    ['lucia', 'Hola Lucía', true],
    ['Lucía', 'HOLA LUCIA', true],
    ['pingüino', 'el pinguino', true],
    ['Ñandú', 'un nandu', true],
    ['ÉL', 'él dijo', true],
    ['cumple anos', 'cumpleaños', false],
    ['reunion', 'reuniones', true],
    ['reuniones', 'reunión', false],
  ])('the query %j against %j: %s', (query, subject, found) => {
    const box = mailboxWith([message('m', { subject })], {
      contacts: [{ id: 'c', name: subject, email: 'c@x.com', hue: 0 }],
      labels: [{ id: 'l', name: subject, color: '#000000' }],
    });
    const out = localSearch(box, query);
    expect(out.messages.map((m) => m.id)).toEqual(found ? ['m'] : []);
    expect(out.contacts.map((c) => c.id)).toEqual(found ? ['c'] : []);
    expect(out.labels.map((l) => l.id)).toEqual(found ? ['l'] : []);
  });

  it('searches bodies and attachment names', () => {
    const box = mailboxWith([
      message('b', { body: ['uno', 'dos tres'] }),
      message('a', { attachments: [{ id: 'x', name: 'Plano.PDF', mime: 'a', size: 1, kind: 'pdf' }] }),
    ]);
    expect(localSearch(box, 'uno dos').messages.map((m) => m.id)).toEqual(['b']);
    expect(localSearch(box, 'plano.pdf').messages.map((m) => m.id)).toEqual(['a']);
  });

  it('searches a changed record by its new text, the same record by the text it had', () => {
    const before = message('m', { subject: 'Presupuesto de marzo' });
    const box = mailboxWith([before]);
    expect(localSearch(box, 'marzo').messages).toEqual([before]);
    const after = { ...before, subject: 'Presupuesto de abril' };
    const changed = { ...box, messages: [after] };
    expect(localSearch(changed, 'marzo').messages).toEqual([]);
    expect(localSearch(changed, 'abril').messages).toEqual([after]);
    expect(localSearch(box, 'marzo').messages).toEqual([before]);
  });
});

describe('threads and senders', () => {
  it('groups by account and thread, oldest first within a group', () => {
    const a1 = message('b', { threadId: 't', date: '2026-01-02T00:00:00.000Z' });
    const a2 = message('a', { threadId: 't', date: '2026-01-02T00:00:00.000Z' });
    const a3 = message('c', { threadId: 't', date: '2026-01-01T00:00:00.000Z' });
    const other = message('d', { threadId: 't', accountId: 'acc-2' });
    const groups = groupThreads([a1, other, a2, a3]);
    expect(groups.map((g) => g.key)).toEqual(['acc-1\u0000t', 'acc-2\u0000t']);
    expect(groups[0].latest).toBe(a1);
    expect(groups[0].previous).toEqual([a3, a2]);
    expect(byDateThenId([a1, a2]).map((m) => m.id)).toEqual(['a', 'b']);
    expect(threadMessages(mailboxWith([a1, other, a2]), 't', 'acc-1').map((m) => m.id)).toEqual(['a', 'b']);
  });

  it('weighs senders against the most frequent one, case apart', () => {
    const box = mailboxWith([message('1', { from: person('a@x.com') }), message('2', { from: person('a@x.com') }), message('3', { from: person('A@x.com') })]);
    expect(Object.fromEntries(senderShares(box))).toEqual({ 'a@x.com': 1, 'A@x.com': 0.5 });
    expect(senderShares(mailboxWith([])).size).toBe(0);
  });
});
