import { describe, expect, it } from 'vitest';
import type { InlinePart } from '../model/types';
import { editParagraph, insertImageAt, nextInlineId, removeImage, steppedWidth, usedInline } from '../shared/bodyEdit';
import { inlineImageProblem } from './inlineImage';
import { ATTACHMENT_MAX_BYTES, attachmentsOf, attachmentsThatCannotGo, newlyAttached, picturesOf } from './attachFiles';

const part = (id: string, over: Partial<InlinePart> = {}): InlinePart => ({
  id,
  name: `${id}.png`,
  mime: 'image/png',
  size: 3,
  data: 'data:image/png;base64,AAA',
  ...over,
});

describe('the paragraph body', () => {
  it.each([
    ['at the end of the last paragraph', 'Hola', { index: 0, offset: 4 }, 'Hola\n\n[cid:img-1]\n\n', { index: 2, offset: 0 }],
    ['at offset 0', 'Hola', { index: 0, offset: 0 }, '[cid:img-1]\n\nHola', { index: 1, offset: 0 }],
    ['in the middle (a pasted screenshot)', 'Hola mundo\n\nfin', { index: 0, offset: 4 }, 'Hola\n\n[cid:img-1]\n\n mundo\n\nfin', { index: 2, offset: 0 }],
    ['with a caret past everything', 'a', { index: 9, offset: 99 }, 'a\n\n[cid:img-1]\n\n', { index: 2, offset: 0 }],
  ])('inserts a picture %s', (_name, body, caret, expected, focus) => {
    expect(insertImageAt(body, caret, 'img-1')).toEqual({ body: expected, caret: focus });
  });

  it('removes a picture, leaving one empty paragraph when it was all, and leaves a body without it alone', () => {
    expect(removeImage('[cid:img-1]', 'img-1')).toEqual({ body: '', caret: { index: 0, offset: 0 } });
    expect(removeImage('a\n\n[cid:img-1]\n\nb', 'img-1')).toEqual({ body: 'a\n\nb', caret: { index: 1, offset: 0 } });
    expect(removeImage('a', 'img-1')).toBeNull();
  });

  it('splits a paragraph where a blank line is typed and puts the caret in the right piece', () => {
    expect(editParagraph('uno\n\ntres', 0, 'un\n\no', 4)).toEqual({ body: 'un\n\no\n\ntres', caret: { index: 1, offset: 0 } });
    expect(editParagraph('uno', 0, 'unos', 99)).toEqual({ body: 'unos', caret: { index: 0, offset: 4 } });
    expect(editParagraph('uno', 3, 'x', 0)).toBeNull();
  });

  it('keeps only pictures still named in the body, the same list when nothing went', () => {
    const list = [part('img-1'), part('img-2')];
    expect(usedInline('a [cid:img-2]', list).map((p) => p.id)).toEqual(['img-2']);
    expect(usedInline('[cid:img-1][cid:img-2]', list)).toBe(list);
  });

  it('numbers new pictures after the highest and steps widths within 25..100', () => {
    expect(nextInlineId([])).toBe('img-1');
    expect(nextInlineId([part('img-9'), part('sgn-x'), part('img-2')])).toBe('img-10');
    expect([steppedWidth({}, 1), steppedWidth({ width: 25 }, -1), steppedWidth({ width: 50 }, 1), steppedWidth({ width: 33 as never }, -1)]).toEqual([
      100, 25, 75, 75,
    ]);
  });
});

describe('pictures and files entering a draft', () => {
  it.each([
    [{ name: 'big.png', type: 'image/png', size: 3_000_000 }, 'too-big'],
    [{ name: 'foto.png.exe', type: 'image/png', size: 10 }, 'risky'],
    [{ name: 'dibujo.svg', type: '', size: 10 }, 'vector'],
    [{ name: 'x', type: 'image/svg+xml', size: 10 }, 'vector'],
    [{ name: 'a.pdf', type: 'application/pdf', size: 10 }, 'not-image'],
    [{ name: 'foto.JPG', type: '', size: 10 }, null],
    [{ name: 'captura', type: 'image/webp', size: 2_097_152 }, null],
  ])('judges %o as %s', (file, problem) => {
    expect(inlineImageProblem(file)).toBe(problem);
  });

  it('takes a file above 25 MB without bytes, lists unreadable ones apart, counts only new names', async () => {
    const read = async (f: { name: string }) => {
      if (f.name === 'roto.txt') throw new Error('no');
      return `data:text/plain;base64,${btoa(f.name)}`;
    };
    const out = await attachmentsOf(
      [
        { name: 'video.mp4', type: 'video/mp4', size: ATTACHMENT_MAX_BYTES + 1 },
        { name: 'justo.bin', type: '', size: ATTACHMENT_MAX_BYTES },
        { name: 'roto.txt', type: 'text/plain', size: 1 },
      ],
      read,
    );
    expect(out.attachments.map((a) => [a.name, a.kind, 'data' in a])).toEqual([
      ['video.mp4', 'video', false],
      ['justo.bin', 'other', true],
    ]);
    expect([out.tooBig, out.unreadable]).toEqual([['video.mp4'], ['roto.txt']]);
    expect(newlyAttached([{ name: 'justo.bin', size: ATTACHMENT_MAX_BYTES, kind: 'other', mime: '' }], out.attachments).map((a) => a.name)).toEqual([
      'video.mp4',
    ]);
  });

  it.each([
    ['a file read from disk', { size: 10, data: 'data:,x' }, true],
    ['a file above 25 MB kept without bytes', { size: ATTACHMENT_MAX_BYTES + 1 }, false],
    ['a file of exactly 25 MB with its bytes', { size: ATTACHMENT_MAX_BYTES, data: 'data:,x' }, true],
    ['an attachment dragged from a letter (bytes from the cache)', { size: 10, sourceId: 'att-1' }, true],
    ["a reopened outbox letter's file above 25 MB", { size: ATTACHMENT_MAX_BYTES + 1, sourceId: 'att-1' }, false],
    ['an attachment with neither bytes nor a letter', { size: 10 }, false],
  ])('judges whether %s can go', (_name, fields, goes) => {
    const a = { name: 'x.bin', kind: 'other' as const, mime: '', ...fields };
    expect(attachmentsThatCannotGo([a])).toEqual(goes ? [] : [a]);
  });

  it('gives accepted pictures the next ids and refuses the rest with their reason', async () => {
    const out = await picturesOf(
      [
        { name: 'a.png', type: 'image/png', size: 5 },
        { name: 'b.svg', type: 'image/svg+xml', size: 5 },
        { name: 'c.gif', type: '', size: 5 },
      ],
      [part('img-3')],
      async (f) => `data:image/png;base64,${f.name}`,
    );
    expect(out.parts.map((p) => [p.id, p.name, p.mime])).toEqual([
      ['img-4', 'a.png', 'image/png'],
      ['img-5', 'c.gif', 'image/png'],
    ]);
    expect(out.refused).toEqual([{ name: 'b.svg', problem: 'vector' }]);
  });
});
