import { chromeColorFor, chromeVars, contrastRatio, houseVars, hueOf, inkFor, normalizeHex, resolvePalette } from './colors';

describe('hueOf', () => {
  it('hashes UTF-16 units with FNV-1a and keeps 0..359', () => {
    expect(hueOf('')).toBe(2166136261 % 360);
    expect(hueOf('')).toBe(61);
    // "a": (2166136261 ^ 97) * 16777619 mod 2^32 = 3826002220
    expect(hueOf('a')).toBe(3826002220 % 360);
    for (const t of ['ana@example.com', 'ñandú', '😀', 'x'.repeat(500)]) {
      const h = hueOf(t);
      expect(h).toBeGreaterThanOrEqual(0);
      expect(h).toBeLessThan(360);
      expect(Number.isInteger(h)).toBe(true);
    }
  });
});

describe('normalizeHex', () => {
  it.each([
    ['  #ABC  ', '#aabbcc'],
    ['abc', '#aabbcc'],
    ['#C7362F', '#c7362f'],
    ['c7362f', '#c7362f'],
    ['#abcd', ''],
    ['##abc', ''],
    ['#ggg', ''],
    ['', ''],
    ['red', ''],
  ])('%j gives %j', (input, out) => {
    expect(normalizeHex(input)).toBe(out);
  });
});

describe('inkFor', () => {
  it.each([
    ['#ffffff', '#000000'],
    ['#000000', '#ffffff'],
    ['#272c44', '#ffffff'],
    ['#f0e3c4', '#000000'],
  ])('on %s writes %s', (bg, ink) => expect(inkFor(bg)).toBe(ink));

  it('measures contrast as WCAG does', () => {
    expect(contrastRatio('#000000', '#ffffff')).toBeCloseTo(21, 5);
    expect(contrastRatio('#777777', '#777777')).toBe(1);
  });
});

describe('chrome colour', () => {
  it('follows the account only when asked and the account has a colour', () => {
    expect(chromeColorFor(true, '#2c4fd6', '#b5322c')).toBe('#2c4fd6');
    expect(chromeColorFor(true, null, '#b5322c')).toBe('#b5322c');
    expect(chromeColorFor(false, '#2c4fd6', '#b5322c')).toBe('#b5322c');
  });

  it('sets no variables for an empty or invalid colour', () => {
    expect(chromeVars('')).toEqual({});
    expect(chromeVars('#12')).toEqual({});
  });

  it('gives the bar, the rail and a readable ink', () => {
    const vars = chromeVars('#272C44');
    expect(vars['--chrome']).toBe('#272c44');
    expect(vars['--chrome-ink']).toBe('#ffffff');
    expect(vars['--ink']).toBe('#ffffff');
    expect(vars['--chrome-rail']).toBe('color-mix(in oklab, #272c44 88%, #05070f)');
    expect(vars['--desk-deep']).toBe(vars['--chrome-rail']);
    expect(vars['--ink-muted']).toBe('color-mix(in oklab, #ffffff 78%, transparent)');
    expect(Object.keys(vars)).toHaveLength(12);
  });
});

describe('resolvePalette and houseVars', () => {
  it('keeps defaults where overrides are missing or invalid', () => {
    const p = resolvePalette(undefined);
    expect(p.chrome).toEqual(['#272c44', '#b5322c', '#2c4fd6', '#a8761f', '#187f74']);
    expect(p.accounts).toEqual(['#b5322c', '#2c4fd6', '#187f74', '#a8761f', '#8b5cf6', '#272c44']);
    expect(p.boxes).toHaveLength(6);
    expect(p.house).toEqual({ wax: '#c7362f', brass: '#b8862b', airmail: '#2e5bff', calendar: '#1f9e8f' });
  });

  it('takes valid overrides position by position', () => {
    const p = resolvePalette({
      accounts: [null, 'ABC', 'nope'],
      chrome: ['#000'],
      house: { brass: ' #123456 ', wax: 'zz' },
    });
    expect(p.accounts.slice(0, 3)).toEqual(['#b5322c', '#aabbcc', '#187f74']);
    expect(p.chrome[0]).toBe('#000000');
    expect(p.house.brass).toBe('#123456');
    expect(p.house.wax).toBe('#c7362f');
  });

  it('sets variables only for valid house overrides, wax with its deep, ink and ring', () => {
    expect(houseVars(null)).toEqual({});
    expect(houseVars({ house: { wax: 'nope' } })).toEqual({});
    const v = houseVars({ house: { wax: '#fff', airmail: '#2e5bff' } });
    expect(v).toEqual({
      '--wax': '#ffffff',
      '--wax-soft': 'color-mix(in oklab, #ffffff 22%, var(--surface))',
      '--wax-deep': 'color-mix(in oklab, #ffffff 78%, black)',
      '--wax-ink': '#000000',
      '--ring': '#ffffff',
      '--airmail': '#2e5bff',
      '--airmail-soft': 'color-mix(in oklab, #2e5bff 22%, var(--surface))',
    });
  });
});
