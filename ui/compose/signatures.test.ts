import { describe, expect, it } from 'vitest';
import { mailboxWith } from '../model/testkit';
import { defaultSignatureFor, putSignature, removeSignature } from '../model/operations';
import type { Signature } from '../model/types';
import { applySignature, signatureBlock, signatureImageId, signatureInBody, stripSignature } from '../shared/signature';
import { fillTemplate, insertMarker, markerCounts, missingFields, templateFields, templateTitle } from '../shared/templates';

const sig = (id: string, body: string, over: Partial<Signature> = {}): Signature => ({ id, name: id, body, isDefault: false, appendOnReply: false, ...over });

describe('signature choice', () => {
  const general = sig('sig-g', 'General', { isDefault: true });
  const own = sig('sig-a', 'De la cuenta', { accountId: 'acc-1' });
  const reply = sig('sig-r', 'Respuesta', { appendOnReply: true, accountId: 'acc-2' });
  const mailbox = (over = {}) => mailboxWith([], { signatures: [general, own, reply], ...over });

  it.each([
    ["the account's own for a new message", {}, 'acc-1', 'new', 'sig-a'],
    ["the setting's choice over the account's", { defaultSignatureId: 'sig-g' }, 'acc-1', 'new', 'sig-g'],
    ['a general one where the account has none', {}, 'acc-9', 'new', 'sig-g'],
    ['none on a reply when no signature goes on replies', {}, 'acc-1', 'reply', undefined],
    ['only a reply signature on a forward', {}, 'acc-2', 'forward', 'sig-r'],
    ['no setting choice that does not go on replies', { defaultSignatureId: 'sig-g' }, 'acc-2', 'reply', 'sig-r'],
  ] as const)('picks %s', (_n, settings, accountId, kind, expected) => {
    const m = mailbox();
    const chosen = defaultSignatureFor({ ...m, settings: { ...m.settings, ...settings } }, accountId, kind);
    expect(chosen?.id).toBe(expected);
  });

  it('keeps one default per account and forgets the setting of a removed signature', () => {
    const m = putSignature(mailbox(), sig('sig-n', 'Nueva', { isDefault: true }));
    expect(m.signatures!.filter((s) => s.isDefault).map((s) => s.id)).toEqual(['sig-n']);
    const chosen = { ...m, settings: { ...m.settings, defaultSignatureId: 'sig-n' } };
    expect(removeSignature(chosen, 'sig-n').settings.defaultSignatureId).toBeUndefined();
  });

  it("names a signature's picture from its id", () => {
    expect([
      signatureImageId('sig-lq2k9x'),
      signatureImageId('--'),
      signatureImageId('sig-abcdefghijklmnopqrstuvwxyz0'),
      signatureImageId('x'.repeat(30) + '-é-y'),
    ]).toEqual(['sgn-siglq2k9x', 'sgn-firma', 'sgn-defghijklmnopqrstuvwxyz0', `sgn-${'x'.repeat(20)}y`]);
  });
});

describe('signature blocks in a body', () => {
  const ana = sig('sig-a', 'Ana\n\nGerente', { appendOnReply: true, inline: [{ id: 'sgn-a', name: 'logo.png', mime: 'image/png', size: 1, data: 'data:,' }] });
  const bea = sig('sig-b', 'Bea', { appendOnReply: true });
  const known = [ana, bea];

  it('writes the block with its picture tokens', () => {
    expect(signatureBlock(ana)).toBe('-- \nAna\n\nGerente\n\n[cid:sgn-a]');
    expect(signatureBlock(sig('s', '  '))).toBe('-- ');
  });

  it('removes exactly a known block, blank lines inside and picture included', () => {
    const body = `Hola\n\n${signatureBlock(ana)}\n\n— Bea <b@x> escribió:\nviejo`;
    expect(signatureInBody(body, known)?.id).toBe('sig-a');
    expect(stripSignature(body, known)).toBe('Hola\n\n— Bea <b@x> escribió:\nviejo');
  });

  it('without a known block cuts at the first line that reads "--", a typed one too, up to the next blank line', () => {
    expect(stripSignature('Precio\n--\n10 pesos\n\nChau', known)).toBe('Precio\n\nChau');
    expect(stripSignature('Hola\n  --\t\nyo\n\nP.D.\n-- \notra', [])).toBe('Hola\n\nP.D.\n-- \notra');
    expect(stripSignature('Hola\n---\nno es firma', [])).toBe('Hola\n---\nno es firma');
    expect(stripSignature('Hola\n\n-- \nviejo\n[cid:sgn-x]\n\nP.D.', [])).toBe('Hola\n\nP.D.');
  });

  it('swaps one signature for another in place, keeping the text above and the quote below', () => {
    const quoted = 'Hola\n\nReenvío este correo:\n\nDe: x';
    const withAna = applySignature(quoted, ana, 'forward', known);
    expect(withAna).toBe(`Hola\n\n${signatureBlock(ana)}\n\nReenvío este correo:\n\nDe: x`);
    expect(applySignature(withAna, ana, 'forward', known)).toBe(withAna);
    expect(applySignature(withAna, bea, 'forward', known)).toBe('Hola\n\n-- \nBea\n\nReenvío este correo:\n\nDe: x');
    expect(applySignature(withAna, undefined, 'new', known)).toBe(quoted);
  });
});

describe('templates', () => {
  const t = { subject: 'Pedido {{ Numero }}', body: 'Hola {{nombre}}, el {{numero}} sale. Escribí \\{{ numero }} así.' };

  it('fills every marker of a key in subject and body and writes escaped markers without the backslash', () => {
    expect(fillTemplate(t, { numero: '42', nombre: 'Ana' })).toEqual({ subject: 'Pedido 42', body: 'Hola Ana, el 42 sale. Escribí {{numero}} así.' });
    expect(fillTemplate(t, { numero: '' }).subject).toBe('Pedido ');
    expect(fillTemplate(t, {}).body).toContain('Hola {{nombre}}');
  });

  it('lists fields once with their first label, and a blank value is missing', () => {
    expect(templateFields(t)).toEqual([
      { key: 'numero', label: 'Numero' },
      { key: 'nombre', label: 'nombre' },
    ]);
    expect(missingFields(t, { numero: '', nombre: 'Ana' }).map((f) => f.key)).toEqual(['numero']);
    expect(markerCounts('{{a}} {{A}} \\{{a}} {{b}}')).toEqual([
      { key: 'a', label: 'a', count: 2 },
      { key: 'b', label: 'b', count: 1 },
    ]);
  });

  it('proposes a title and inserts markers at the caret', () => {
    expect(templateTitle('RE: Pedido {{numero}} de marzo')).toBe('Pedido de marzo');
    expect(templateTitle('x'.repeat(45))).toBe(`${'x'.repeat(39)}…`);
    expect(insertMarker('Hola !', ' {mi  nombre} ', 5)).toEqual({ text: 'Hola {{mi nombre}}!', caret: 18 });
    expect(insertMarker('a', '{}', 0)).toBeNull();
  });
});
