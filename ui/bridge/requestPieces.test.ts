import { requestPieces } from './requestPieces';

const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;
const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

describe('requestPieces', () => {
  const texts: [string, string][] = [
    ['ascii', JSON.stringify({ sql: 'INSERT INTO t VALUES (?, ?)', values: [1, 'dos'] })],
    ['two-byte letters', JSON.stringify({ asunto: 'Añadir ñandú, café y pingüino' })],
    ['three-byte signs', JSON.stringify({ subject: '会議の議事録 €€€' })],
    ['pairs everywhere', '"' + '📧🇪🇸x'.repeat(9) + '"'],
    ['pairs beside lone halves', '"a\ud83d📧\ude00b📧\ud83d"'],
  ];

  it.each(texts)('cuts %s into pieces that rejoin to the same text, within the bound, never inside a pair', (_name, text) => {
    for (let bound = 4; bound <= 13; bound++) {
      const pieces = requestPieces(text, bound);
      expect(pieces.join('')).toBe(text);
      expect(pieces.length).toBeGreaterThan(1);
      for (const piece of pieces) {
        expect(piece.length).toBeGreaterThan(0);
        expect(utf8Bytes(piece)).toBeLessThanOrEqual(bound);
      }
      for (let i = 1; i < pieces.length; i++) {
        const cutInsidePair = isHigh(pieces[i - 1].charCodeAt(pieces[i - 1].length - 1)) && isLow(pieces[i].charCodeAt(0));
        expect(cutInsidePair).toBe(false);
      }
    }
  });

  it('fills each piece as far as the bound allows', () => {
    expect(requestPieces('abcdefghij', 4)).toEqual(['abcd', 'efgh', 'ij']);
    expect(requestPieces('ññññ', 5)).toEqual(['ññ', 'ññ']);
    expect(requestPieces('a📧b', 4)).toEqual(['a', '📧', 'b']);
  });

  it.each([
    ['short text', '{"a":1}', 64],
    ['exactly the bound in bytes', '"' + 'ñ'.repeat(5) + '"', 12],
    ['empty', '', 4],
  ])('leaves %s whole', (_name, text, bound) => {
    const pieces = requestPieces(text, bound);
    expect(pieces).toHaveLength(1);
    expect(pieces[0]).toBe(text);
  });

  // The byte-by-byte count the cut must agree with: each piece as full as the bound allows.
  function countedPieces(text: string, bound: number): string[] {
    if (text.length * 3 <= bound) return [text];
    const pieces: string[] = [];
    let start = 0;
    let bytes = 0;
    for (let at = 0; at < text.length;) {
      const unit = text.charCodeAt(at);
      const pair = isHigh(unit) && at + 1 < text.length && isLow(text.charCodeAt(at + 1));
      const width = unit < 0x80 ? 1 : unit < 0x800 ? 2 : pair ? 4 : 3;
      if (bytes > 0 && bytes + width > bound) {
        pieces.push(text.slice(start, at));
        start = at;
        bytes = 0;
      }
      bytes += width;
      at += pair ? 2 : 1;
    }
    pieces.push(text.slice(start));
    return pieces;
  }

  it('cuts where a count byte by byte would, over random texts and bounds', () => {
    const alphabet = ['a', '"', 'ñ', 'é', '会', '€', '📧', '🇪', '\ud83d', '\ude00', '\n'];
    let seed = 7;
    const next = () => (seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 2 ** 32;
    for (let round = 0; round < 300; round++) {
      const length = 1 + Math.floor(next() * 200);
      const text = Array.from({ length }, () => alphabet[Math.floor(next() * alphabet.length)]).join('');
      const bound = 1 + Math.floor(next() * 40);
      expect(requestPieces(text, bound)).toEqual(countedPieces(text, bound));
    }
  });

  it('cuts a text one byte over the bound', () => {
    expect(requestPieces('"' + 'ñ'.repeat(5) + '"', 11)).toEqual(['"ñññññ', '"']);
  });
});
