import { message, person } from './testkit';
import { quoteOf, replyAddressing, replyDraft } from './replyDraft';
import { htmlPart } from '../shared/body';

const own = ['me@example.test'];
const m = message('m1', {
  from: person('ana@example.test', 'Ana'),
  to: [person('ME@example.test', 'Yo'), person('bea@example.test', 'Bea')],
  cc: [person('bea@example.test'), person('ana@example.test'), person('cal@example.test')],
  subject: 'RE: Fwd: Presupuesto',
  body: ['Hola.', 'Va el presupuesto.'],
  date: '2026-03-18T13:05:00.000Z',
});

describe('replyAddressing', () => {
  it.each([
    ['reply', m, { to: 'Ana <ana@example.test>', cc: '' }],
    ['reply-all', m, { to: 'Ana <ana@example.test>', cc: 'Bea <bea@example.test>, cal@example.test' }],
    ['forward', m, { to: '', cc: '' }],
    ['reply', { ...m, replyTo: [person('lista@example.test')] }, { to: 'lista@example.test', cc: '' }],
    ['reply', { ...m, from: person('facturas@ruiz.test', 'Estudio Contable Ruiz') }, { to: 'Estudio Contable Ruiz <facturas@ruiz.test>', cc: '' }],
    ['reply', { ...m, from: person('f@ruiz.test', 'Ruiz, Estudio "Contable"') }, { to: '"Ruiz, Estudio Contable" <f@ruiz.test>', cc: '' }],
    ['reply-all', { ...m, from: person('me@example.test') }, { to: '', cc: 'Bea <bea@example.test>, ana@example.test, cal@example.test' }],
  ] as const)('%s', (kind, message, expected) => expect(replyAddressing(message, own, kind)).toEqual(expected));
});

describe('replyDraft', () => {
  it('replies with Re, the quote and the reference, and an empty body', () => {
    const d = replyDraft({ message: m, kind: 'reply', own, language: 'es' });
    expect(d).toMatchObject({
      to: 'Ana <ana@example.test>',
      cc: '',
      subject: 'Re: Presupuesto',
      body: '',
      inReplyTo: { id: 'm1', kind: 'reply' },
      accountId: m.accountId,
    });
    expect(d.quote).toMatchObject({ from: 'Ana <ana@example.test>', text: 'Hola.\n\nVa el presupuesto.', subject: 'RE: Fwd: Presupuesto' });
    expect(d.quote!.html).toBeUndefined();
  });

  it.each([
    ['es', 'Reenvío este correo:\n\nDe: Ana <ana@example.test>\nAsunto: RE: Fwd: Presupuesto'],
    ['en', 'Forwarding this message:\n\nFrom: Ana <ana@example.test>\nSubject: RE: Fwd: Presupuesto'],
  ])('forwards with Fwd and a header in %s', (language, body) => {
    const d = replyDraft({ message: m, kind: 'forward', own, language });
    expect(d).toMatchObject({ to: '', cc: '', subject: 'Fwd: Presupuesto', body, inReplyTo: { kind: 'forward' } });
  });

  it('dates the quote in the interface language and keeps non-blank HTML', () => {
    const es = quoteOf({ ...m, html: '<p>Hola</p>' }, 'es');
    const en = quoteOf({ ...m, from: person('x@example.test') }, 'en');
    expect(es.html).toBe('<p>Hola</p>');
    expect(en.from).toBe('x@example.test');
    expect(es.at).toBe(new Intl.DateTimeFormat('es-AR', { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(m.date)));
    expect(en.at).toBe(new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(m.date)));
    expect(es.at).not.toBe(en.at);
  });

  it.each([
    ['markup', '<p>Hola</p>', true],
    ['a whole document', '<!DOCTYPE html><html><body>Hola</body></html>', true],
    ['plain text sent in the HTML list', 'Hola Lucía,\r\n\r\nTe adjuntamos la factura.\r\n', false],
    ['text with an address in angle brackets', 'Ana <ana@example.test>\nescribió', false],
    ['blank', '  \n', false],
  ])('quotes %s as HTML: %s, keeping the line breaks of plain text', (_, html, kept) => {
    const letter = { ...m, body: ['Hola Lucía,', 'Te adjuntamos\nla factura.'], html };
    const quote = quoteOf(letter, 'es');
    expect(quote.html).toBe(kept ? html : undefined);
    const part = htmlPart('es', { body: '', inline: [], quote })!.html;
    if (!kept) expect(part).toContain('<div style="white-space:pre-wrap">Hola Lucía,\n\nTe adjuntamos\nla factura.</div>');
  });
});
