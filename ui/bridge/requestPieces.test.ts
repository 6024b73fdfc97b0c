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

  it('cuts a text one byte over the bound', () => {
    expect(requestPieces('"' + 'ñ'.repeat(5) + '"', 11)).toEqual(['"ñññññ', '"']);
  });
});
