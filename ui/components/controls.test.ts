import { initials } from './controls';

describe('initials', () => {
  it.each([
    ['', '?'],
    ['   ', '?'],
    ['ana', 'AN'],
    ['Ana María Díaz', 'AD'],
    ['  lucía   ferraro ', 'LF'],
    ['Ñandú', 'ÑA'],
  ])('%j gives %j', (name, out) => expect(initials(name)).toBe(out));
});
