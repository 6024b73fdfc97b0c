import { describe, expect, it } from 'vitest';
import { prefixSubject } from '../i18n/text';
import { message, person } from '../model/testkit';
import { addressText, parseAddressList } from '../shared/addresses';
import { replyAddressing, replyDraft } from '../model/replyDraft';
import { addressesIn } from './suggest';
import { completeAddress, newContactSuggestion, suggestContacts } from '../shared/contactSuggest';
import { addressCounts } from '../shared/frequentSenders';
import { draftCloseAction, draftChanged } from '../shared/draftChange';
import { emptyDraft } from '../shared/draft';
import type { Contact, Draft } from '../model/types';

describe('subjects of replies and forwards', () => {
  it.each([
    ['RE: Fwd: re: Presupuesto', 'Re', 'Re: Presupuesto'],
    ['Re:', 'Re', 'Re: Re:'],
    ['fw : RV:R: Hola', 'Fwd', 'Fwd: Hola'],
    ['Reunión', 'Re', 'Re: Reunión'],
  ])('%s → %s', (subject, prefix, expected) => {
    expect(prefixSubject(subject, prefix)).toBe(expected);
  });
});

describe('reply addressing', () => {
  const own = ['Me@Example.test', 'otra@mia.test'];
  const m = message('m', {
    from: person('a@x.test', 'A'),
    to: [person('me@example.test'), person('b@x.test')],
    cc: [person('c@x.test'), person('B@X.test'), person('OTRA@mia.test'), person('')],
  });

  it('answers the Reply-To list address rather than the sender', () => {
    expect(replyAddressing({ ...m, replyTo: [person('lista@x.test')] }, own, 'reply')).toEqual({ to: 'lista@x.test', cc: '' });
  });

  it('puts everyone else in Cc once on a reply to all, never the reader', () => {
    expect(replyAddressing(m, own, 'reply-all')).toEqual({ to: 'A <a@x.test>', cc: 'b@x.test, c@x.test' });
    expect(replyAddressing(m, own, 'forward')).toEqual({ to: '', cc: '' });
  });

  it("leaves To empty on a reply to all of the reader's own letter", () => {
    const mine = { ...m, from: person('me@example.test'), to: [person('b@x.test')], cc: [] };
    expect(replyAddressing(mine, own, 'reply-all')).toEqual({ to: '', cc: 'b@x.test' });
  });

  it('starts a forward with its header and the quote', () => {
    const d = replyDraft({ message: { ...m, subject: 'Hola', body: ['uno', 'dos'] }, kind: 'forward', own, language: 'es' });
    expect(d.body).toBe('Reenvío este correo:\n\nDe: A <a@x.test>\nAsunto: Hola');
    expect([d.subject, d.quote?.text, d.inReplyTo]).toEqual(['Fwd: Hola', 'uno\n\ndos', { id: 'm', kind: 'forward' }]);
  });
});

describe('typed recipients', () => {
  it('reads named and bare addresses, drops invalid ones and repeats', () => {
    const people = parseAddressList('"Ana Pérez" <ana@x.test>; palabra,, otro@x.test , OTRO@x.test');
    expect(people.map((p) => [p.name, p.email, p.id])).toEqual([
      ['Ana Pérez', 'ana@x.test', 'c-ana@x.test'],
      ['otro', 'otro@x.test', 'c-otro@x.test'],
    ]);
  });

  // What a reply writes into To and Cc reads back as the same people, names included.
  it.each([
    ['Estudio Contable Ruiz', 'facturas@ruiz.test', 'Estudio Contable Ruiz <facturas@ruiz.test>'],
    ['Ruiz, Estudio', 'f@ruiz.test', '"Ruiz, Estudio" <f@ruiz.test>'],
    ['Caja; Pagos', 'p@x.test', '"Caja; Pagos" <p@x.test>'],
    ['"Ana" <vieja>', 'ana@x.test', 'Ana vieja <ana@x.test>'],
    ['  ', 'sin@x.test', 'sin@x.test'],
  ])('%j <%s> is written %j and read back', (name, email, text) => {
    expect(addressText({ name, email })).toBe(text);
    const back = parseAddressList(`${text}, otro@x.test`);
    expect(back.map((p) => [p.name, p.email])).toEqual([
      [name.trim() ? name.replace(/["<>]/g, '').trim() : email.slice(0, email.indexOf('@')), email],
      ['otro', 'otro@x.test'],
    ]);
  });

  it('suggests contacts by where the text matches, then by use, leaving out what is already in any field', () => {
    const c = (name: string, email: string): Contact => ({ id: `c-${email}`, name, email, hue: 0 });
    const contacts = [c('Mara', 'zeta@x.test'), c('Ana María', 'ana@x.test'), c('Julián', 'mar@x.test'), c('Omar', 'o@x.test'), c('Marta', 'marta@x.test')];
    const used = [1, 2, 3].map((n) => message(`m${n}`, { from: person('Marta@X.test'), to: [person('o@x.test')], bcc: n === 1 ? [person('mar@x.test')] : [] }));
    const weight = addressCounts(used);
    const exclude = addressesIn('Mara <ZETA@x.test>', '', 'nadie@x.test');
    expect(suggestContacts({ query: 'a@x.test; MAR', contacts, weight, exclude }).map((x) => x.name)).toEqual(['Marta', 'Julián', 'Omar', 'Ana María']);
    expect(completeAddress('a@x.test; ma', contacts[4])).toBe('a@x.test; marta@x.test, ');
  });

  it('offers to save a typed address of no contact only with a local part of four characters or more', () => {
    const contacts: Contact[] = [{ id: 'c-marta@x.test', name: 'Marta', email: 'marta@x.test', hue: 0 }];
    expect(
      ['nuevo.amigo@x.test', 'abc@x.test', 'MARTA@x.test', 'a@x.test, Lola Flores <lola@x.test>'].map((query) => newContactSuggestion({ query, contacts })),
    ).toEqual([{ email: 'nuevo.amigo@x.test', name: 'Nuevo Amigo' }, null, null, { email: 'lola@x.test', name: 'Lola Flores' }]);
  });
});

describe('closing compose', () => {
  const signed: Draft = { ...emptyDraft('acc-1'), body: '-- \nAna' };
  it.each([
    ['a fresh compose with only its signature', signed, signed, 'none'],
    ['a new draft with text', null, { ...emptyDraft('acc-1'), subject: 'x' }, 'save'],
    ['a saved draft emptied of everything', { ...signed, id: 'draft-1', to: 'a@x.test' }, { ...emptyDraft('acc-1'), id: 'draft-1' }, 'delete'],
    ['an untouched new one with no base', null, emptyDraft('acc-1'), 'none'],
  ] as const)('%s: %s', (_n, base, draft, action) => {
    expect(draftCloseAction(base, draft)).toBe(action);
  });

  it('sees a changed attachment of the same length without comparing it whole each time', () => {
    const data = `data:application/octet-stream;base64,${'A'.repeat(1000)}`;
    const other = `data:application/octet-stream;base64,${'A'.repeat(999)}B`;
    const a: Draft = { ...emptyDraft('acc-1'), attachments: [{ name: 'f', size: 1, kind: 'other', mime: '', data }] };
    const same: Draft = { ...a, attachments: [{ ...a.attachments[0], data: data.slice(0, 10) + data.slice(10) }] };
    const changed: Draft = { ...a, attachments: [{ ...a.attachments[0], data: other }] };
    expect([draftChanged(a, a), draftChanged(a, same), draftChanged(a, changed), draftChanged(a, { ...a, body: 'x' })]).toEqual([false, false, true, true]);
  });
});
