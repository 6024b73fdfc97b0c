import { foldText } from './text';

// The folding as defined: the whole text decomposed, the combining accents removed, lower case.
const wholeFold = (text: string) =>
  text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();

describe('foldText', () => {
  it.each([
    ['Feliz cumpleaños, Lucía', 'feliz cumpleanos, lucia'],
    ['PINGÜINO Ñandú', 'pinguino nandu'],
    // a mark written apart after an ASCII letter, and two marks to be put in order
    ['man\u0303ana', 'manana'],
    ['e\u0301\u0323x a\u0323\u0301', 'ex a'],
    ['\u1e09 ǅ ﬁ', 'c ǆ ﬁ'],
    ['İstanbul', 'istanbul'],
    // the final sigma is lowered by its place in the whole text
    ['ΣΟΦΟΣ ΚΑΙ', 'σοφος και'],
    ['日本語のテキスト', '日本語のテキスト'],
    ['x\u{1d49c}y \u{1f600}é', 'x\u{1d49c}y \u{1f600}e'],
    ['', ''],
    ['plain ASCII, Only Case', 'plain ascii, only case'],
  ])('%j folds to %j, as the whole text decomposed does', (text, folded) => {
    expect(foldText(text)).toBe(folded);
    expect(foldText(text)).toBe(wholeFold(text));
  });

  it('folds a long body of repeated accented letters as the whole text does', () => {
    const body = Array.from({ length: 2000 }, (_, i) => `Línea ${i}: AÑO, café, über Ωμέγα\u0301 — çà\r\n`).join('');
    expect(foldText(body)).toBe(wholeFold(body));
  });
});
