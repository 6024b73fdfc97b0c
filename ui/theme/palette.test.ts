import { houseVars, paletteHex, resolvePalette } from './colors';
import { boxToneChoices, isPaletteGroupDefault, paletteChangeCount, resetPaletteGroup, setPaletteColor, waxColor, waxDeep } from './palette';

describe('paletteHex', () => {
  it.each([
    [null, null],
    ['', null],
    ['  #ABC ', '#aabbcc'],
    ['abc', '#aabbcc'],
    ['C7362F', '#c7362f'],
    ['##abc', null],
    ['#abcd', null],
    ['red', null],
    ['#12345', null],
    ['#c7362f;background:url(x)', null],
  ])('%j gives %j', (input, out) => expect(paletteHex(input)).toBe(out));
});

describe('waxColor', () => {
  const overrides = { house: { brass: '#AA8800', wax: 'nonsense' } };
  it.each([
    ['', undefined, 'var(--wax)'],
    ['', { house: { wax: '#123' } }, '#112233'],
    ['wax', undefined, 'var(--wax)'],
    [' Brass ', overrides, '#aa8800'],
    ['airmail', overrides, 'var(--airmail)'],
    ['calendar', undefined, 'var(--calendar)'],
    ['#ABC', undefined, '#aabbcc'],
    ['2e5bff', undefined, '#2e5bff'],
    ['red', { house: { wax: '#010203' } }, '#010203'],
    ['url(javascript:x)', undefined, 'var(--wax)'],
    ['var(--evil)', undefined, 'var(--wax)'],
  ])('%j with %j gives %j', (setting, palette, colour) => expect(waxColor(setting, palette)).toBe(colour));

  it('deepens a colour for the postmark', () => {
    expect(waxDeep('#c7362f')).toBe('color-mix(in oklab, #c7362f 86%, black)');
  });
});

describe('palette overrides', () => {
  it('sets, clears and counts colours, keeping each group as long as its defaults', () => {
    let p = setPaletteColor(null, 'chrome', 2, 'ABC');
    expect(p.chrome).toEqual([null, null, '#aabbcc', null, null]);
    p = setPaletteColor(p, 'house', 'wax', '#111111');
    p = setPaletteColor(p, 'accounts', 5, 'not a colour');
    expect(p.accounts).toEqual([null, null, null, null, null, null]);
    expect(paletteChangeCount(p)).toBe(2);
    expect(isPaletteGroupDefault(p, 'house')).toBe(false);
    p = setPaletteColor(p, 'house', 'wax', null);
    expect(p.house).toEqual({});
    expect(isPaletteGroupDefault(p, 'house')).toBe(true);
    expect(resetPaletteGroup(p, 'chrome')).not.toHaveProperty('chrome');
    expect(setPaletteColor(p, 'chrome', 9, '#000000')).toBe(p);
  });

  it('gives an overridden box its cardboard and a darker lid, and the house variables only valid colours', () => {
    const resolved = resolvePalette({ boxes: ['#102030'] });
    const [kraft, canela] = boxToneChoices(resolved);
    expect(kraft).toMatchObject({ cardboard: '#102030', lid: 'color-mix(in oklab, #102030 84%, black)' });
    expect(canela.cardboard).toBe('#e0c48f');
    expect(houseVars({ house: { wax: 'red;x:y', brass: '#abc' } })).toEqual({
      '--brass': '#aabbcc',
      '--brass-soft': 'color-mix(in oklab, #aabbcc 22%, var(--surface))',
    });
  });
});
