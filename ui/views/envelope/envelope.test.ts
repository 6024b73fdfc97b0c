import { msg } from '../testing';
import { bandRect, bandSelection, movedEnough, overlaps } from './band';
import { hasMessageDrag, messageDragPayload, parseMessageDrag } from './drag';
import { flyFrom, sealClip, sealHalfClip } from './geometry';
import { isSelected, selectionSet } from './selection';
import { messageLinks, stripLayout, stripLip } from './strip';
import { envelopeWeight } from './weight';

const img = (id: string) => ({ id, name: `${id}.jpg`, kind: 'image', preview: 'data:image/png;base64,AA' });
const pdf = (id: string) => ({ id, name: `${id}.pdf`, kind: 'pdf' });
const base = { threadCount: 1, senderAffinity: 0, focus: false };

describe('envelopeWeight', () => {
  it.each([
    ['a newsletter, urgent with pictures, stays small', msg({ isNewsletter: true, priority: 'urgent', attachments: [img('a')] }), base, 'sm', 3.5],
    ['an invitation is wide even when heavy', msg({ invite: { title: 'x' }, unread: true, priority: 'urgent', starred: true }), base, 'wide', 8.5],
    ['the most frequent sender, read, plain', msg(), { ...base, senderAffinity: 1 }, 'sm', -1.2],
    ['unread urgent starred is large', msg({ unread: true, priority: 'urgent', starred: true }), base, 'lg', 6],
    ['pictures make it wide', msg({ attachments: [img('a')] }), base, 'wide', 2],
    ['a score of 4.5 is wide', msg({ unread: true, priority: 'high', attachments: [pdf('a')] }), base, 'wide', 4.5],
    ['a long thread with weight is tall', msg({ priority: 'high' }), { ...base, threadCount: 3 }, 'tall', 3],
    ['a long thread without weight is small', msg(), { ...base, threadCount: 3 }, 'sm', 1.5],
    ['focus adds to unread mail', msg({ unread: true }), { ...base, focus: true }, 'sm', 2.75],
    ['focus skips read low priority', msg({ priority: 'low' }), { ...base, focus: true }, 'sm', 0],
  ] as const)('%s', (_name, message, inputs, size, score) => {
    const w = envelopeWeight(message, inputs);
    expect(w.size).toBe(size);
    expect(w.score).toBe(score);
  });

  it('forces negative non-small sizes down and names its reasons', () => {
    const w = envelopeWeight(msg({ attachments: [img('a')] }), { ...base, senderAffinity: 1, threadCount: 1 });
    expect(w.score).toBe(0.8);
    expect(w.size).toBe('wide');
    const neg = envelopeWeight(msg({ attachments: [img('a')], isNewsletter: false }), { ...base, senderAffinity: 2 });
    expect(neg.score).toBeLessThan(0);
    expect(neg.size).toBe('sm');
    expect(envelopeWeight(msg({ unread: true, starred: true, attachments: [pdf('a')], isNewsletter: true }), { ...base, threadCount: 4 }).reasons).toEqual([
      'unread',
      'starred',
      'docs',
      'thread',
      'routine',
    ]);
  });
});

describe('messageLinks', () => {
  it('finds each link once, trims punctuation and www, stops at six', () => {
    const body = [
      'Mirá https://www.example.com/a/b/, y también (http://news.test/).',
      'HTTPS://docs.test/x?q=1; https://www.example.com/a/b <https://c.test/> xhttps://bad',
      'https://d.test https://e.test https://f.test https://g.test',
    ];
    const links = messageLinks({ body, preview: '' });
    expect(links.map((l) => l.url)).toEqual([
      'https://www.example.com/a/b/',
      'http://news.test/',
      'HTTPS://docs.test/x?q=1',
      'https://www.example.com/a/b',
      'https://c.test/',
      'https://d.test',
    ]);
    expect(links[0]).toMatchObject({ host: 'example.com', path: '/a/b' });
    expect(links[1].path).toBe('');
  });
});

describe('stripLayout', () => {
  const withAll = msg({ attachments: [img('p1'), img('p2'), pdf('f1'), pdf('f2')], body: ['https://a.test/x'] });
  it.each([
    ['sm', { thumbs: 0, files: 2, links: 0, height: 30 }],
    ['wide', { thumbs: 1, files: 1, links: 0, height: 40 }],
    ['tall', { thumbs: 2, files: 1, links: 0, height: 72 }],
    ['lg', { thumbs: 2, files: 1, links: 0, height: 72 }],
  ] as const)('%s with pictures, files and a link', (size, expected) => {
    const s = stripLayout(withAll, size);
    expect({ thumbs: s.thumbs.length, files: s.files.length, links: s.links.length, height: s.height }).toEqual(expected);
  });

  it('fills with links, falls back for tall without pictures, and is empty with nothing', () => {
    const linksOnly = msg({ body: ['https://a.test https://b.test https://c.test'] });
    expect(stripLayout(linksOnly, 'sm')).toMatchObject({ height: 30 });
    expect(stripLayout(linksOnly, 'sm').links).toHaveLength(2);
    expect(stripLayout(linksOnly, 'lg')).toMatchObject({ height: 40 });
    expect(stripLayout(msg({ attachments: [img('p')], body: ['https://a.test'] }), 'lg').links).toHaveLength(1);
    expect(stripLayout(msg(), 'lg')).toEqual({ thumbs: [], files: [], links: [], height: 0 });
    expect(stripLip(30)).toBe(21);
    expect(stripLip(72)).toBe(35);
  });
});

describe('drag payload', () => {
  it('carries the selection only when it includes the dragged message', () => {
    expect(JSON.parse(messageDragPayload('a', ['b', 'c']))).toEqual({ ids: ['a'] });
    expect(JSON.parse(messageDragPayload('b', ['b', 'c']))).toEqual({ ids: ['b', 'c'] });
  });

  it.each([
    ['', null],
    ['nope', null],
    ['{"ids":"a"}', null],
    ['{"ids":[1,2]}', null],
    ['null', null],
    ['{"ids":["a",3,"b"]}', { ids: ['a', 'b'] }],
  ])('parses %j', (text, out) => expect(parseMessageDrag(text)).toEqual(out));

  it('recognises the type during drag-over', () => {
    expect(hasMessageDrag({ dataTransfer: { types: ['text/plain', 'application/x-pelmora-message'] } })).toBe(true);
    expect(hasMessageDrag({ dataTransfer: { types: ['text/plain'] } })).toBe(false);
    expect(hasMessageDrag({ dataTransfer: null })).toBe(false);
  });
});

describe('band geometry', () => {
  it('needs 4 px along an axis to start', () => {
    expect(movedEnough({ x: 0, y: 0 }, { x: 3, y: 3 })).toBe(false);
    expect(movedEnough({ x: 0, y: 0 }, { x: 4, y: 0 })).toBe(true);
    expect(bandRect({ x: 10, y: 10 }, { x: 4, y: 20 })).toEqual({ x: 4, y: 10, width: 6, height: 10 });
  });

  it('takes strictly overlapping tiles in order and adds with Shift without repeats', () => {
    const tiles = [
      { id: 'a', rect: { x: 0, y: 0, width: 10, height: 10 } },
      { id: 'b', rect: { x: 10, y: 0, width: 10, height: 10 } },
      { id: 'c', rect: { x: 50, y: 0, width: 10, height: 10 } },
    ];
    const band = { x: 5, y: 5, width: 5, height: 5 }; // touches b's edge only
    expect(overlaps(band, tiles[1].rect)).toBe(false);
    expect(bandSelection(band, tiles, ['c'], false)).toEqual(['a']);
    expect(bandSelection({ x: 5, y: 5, width: 10, height: 5 }, tiles, ['a', 'c'], true)).toEqual(['a', 'c', 'b']);
  });
});

describe('selection lookup', () => {
  it('answers from one set per selection array', () => {
    const selection = ['a', 'b'];
    expect(isSelected(selection, 'a')).toBe(true);
    expect(isSelected(selection, 'c')).toBe(false);
    expect(selectionSet(selection)).toBe(selectionSet(selection));
    const next = [...selection, 'c'];
    expect(isSelected(next, 'c')).toBe(true);
    expect(selectionSet(next)).not.toBe(selectionSet(selection));
  });
});

describe('motion geometry', () => {
  it('flies from an origin with a clamped scale', () => {
    expect(flyFrom({ x: 0, y: 0, width: 100, height: 50 }, { x: 100, y: 100, width: 400, height: 200 })).toEqual({ x: -250, y: -175, scale: 0.25 });
    expect(flyFrom({ x: 0, y: 0, width: 1, height: 1 }, { x: 0, y: 0, width: 1000, height: 10 }).scale).toBe(0.08);
    expect(flyFrom({ x: 0, y: 0, width: 900, height: 1 }, { x: 0, y: 0, width: 100, height: 10 }).scale).toBe(1);
    expect(flyFrom({ x: 0, y: 0, width: 10, height: 10 }, { x: 0, y: 0, width: 0, height: 0 })).toEqual({ x: 0, y: 0, scale: 1 });
  });

  it('draws seals with at least eight corners and a fixed seam', () => {
    expect(sealClip().match(/%/g)).toHaveLength(48);
    expect(sealClip(2).match(/%/g)).toHaveLength(16);
    expect(sealHalfClip('left')).toContain('54% 0%, 48% 18%');
    expect(sealHalfClip('right').startsWith('polygon(100% 0%')).toBe(true);
  });
});
