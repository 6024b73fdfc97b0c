// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { InlinePart, Signature } from '../../model/types';
import { editorHtmlOf } from './descriptionHtml';
import { editorText, eventAttachmentsOf, picturesShown, signatureHtml, textHtml, withSignature, withSignaturePictures } from './descriptionParts';

const part = (id: string): InlinePart => ({ id, name: `${id}.png`, mime: 'image/png', size: 4, data: `data:image/png;base64,${id}AAA` });
const signature = (id: string, body: string, inline: InlinePart[] = []): Signature => ({
  id,
  name: id,
  body,
  accountId: 'acc-1',
  inline,
  isDefault: false,
  appendOnReply: true,
});
const dom = (html: string) => {
  const el = document.createElement('div');
  el.innerHTML = html;
  return el;
};

describe('pictures and lines of the description', () => {
  it.each([
    ['plain lines, escaped', 'a <b>\n"c" & d', [], 'a &lt;b&gt;<br>&quot;c&quot; &amp; d'],
    [
      'a known cid line is its picture',
      'Hola\n[cid:img-1]',
      [part('img-1')],
      `Hola<br><img src="data:image/png;base64,img-1AAA" data-inline-id="img-1" alt="img-1.png">`,
    ],
    ['an unknown cid line stays text', '[cid:img-9]', [part('img-1')], '[cid:img-9]'],
  ])('%s', (_name, text, parts, html) => {
    expect(textHtml(text, parts)).toBe(html);
  });

  it('a stored plain description with a picture marker opens with the picture', () => {
    expect(editorHtmlOf('Plano:\n[cid:img-1]', '', [part('img-1')])).toContain('data-inline-id="img-1"');
  });

  it.each([
    ['lines by <br> and blocks', 'uno<br>dos<div>tres</div>cuatro', 'uno\ndos\ntres\ncuatro'],
    ['a picture is a marker line', 'antes<img src="data:image/png;base64,x" data-inline-id="img-2">después', 'antes\n[cid:img-2]\ndespués'],
    ['a picture without an id is left out', 'a<img src="data:image/png;base64,x">b', 'ab'],
  ])('the text of the rich text: %s', (_name, html, text) => {
    expect(editorText(dom(html))).toBe(text);
  });

  it('pictures deleted from the text leave the list; none deleted gives the same list', () => {
    const parts = [part('img-1'), part('img-2')];
    const el = dom(textHtml('[cid:img-2]', parts));
    expect(picturesShown(el, parts).map((p) => p.id)).toEqual(['img-2']);
    const both = dom(textHtml('[cid:img-1]\n[cid:img-2]', parts));
    expect(picturesShown(both, parts)).toBe(parts);
  });
});

describe('the signature in the description', () => {
  const ana = signature('sig-ana', 'Ana\nVentas', [part('sgn-ana')]);
  const bo = signature('sig-bo', 'Bo');

  it('goes at the end as a new mail gets it, with its picture', () => {
    const html = withSignature('Orden del día', ana);
    const el = dom(html);
    expect(editorText(el)).toBe('Orden del día\n-- \nAna\nVentas\n\n[cid:sgn-ana]');
    expect(el.querySelector('[data-signature="sig-ana"] img')?.getAttribute('data-inline-id')).toBe('sgn-ana');
  });

  it('the same one again changes nothing; another replaces it', () => {
    const once = withSignature('Hola', ana);
    expect(withSignature(once, ana)).toBe(once);
    const el = dom(withSignature(once, bo));
    expect(el.querySelectorAll('[data-signature]')).toHaveLength(1);
    expect(editorText(el)).toBe('Hola\n-- \nBo');
  });

  it('its block text is escaped', () => {
    expect(signatureHtml(signature('s', '<script>x</script>'))).not.toContain('<script>');
  });

  it('its pictures join the list once', () => {
    const parts = withSignaturePictures([part('img-1')], ana);
    expect(parts.map((p) => p.id)).toEqual(['img-1', 'sgn-ana']);
    expect(withSignaturePictures(parts, ana)).toEqual(parts);
  });
});

describe('attachments', () => {
  it('each file is read as a data URL with its id, type, size and kind', async () => {
    const files = [
      { name: 'plan.pdf', type: 'application/pdf', size: 10 },
      { name: 'notas', type: '', size: 3 },
      { name: 'roto.bin', type: 'application/x-thing', size: 1 },
    ];
    const read = async (f: { name: string }) => {
      if (f.name === 'roto.bin') throw new Error('unreadable');
      return `data:;base64,${f.name}`;
    };
    const added = await eventAttachmentsOf(files, [{ id: 'old', name: 'a', mime: 'text/plain', size: 1, kind: 'doc' }], read, 1700000000000);
    expect(added).toEqual([
      { id: 'att-event-1700000000000-1', name: 'plan.pdf', mime: 'application/pdf', size: 10, kind: 'pdf', file: 'data:;base64,plan.pdf' },
      { id: 'att-event-1700000000000-2', name: 'notas', mime: 'application/octet-stream', size: 3, kind: expect.any(String), file: 'data:;base64,notas' },
    ]);
  });
});
