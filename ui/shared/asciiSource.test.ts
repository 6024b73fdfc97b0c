import { asciiSource } from './asciiSource';

// Each snippet is a function body as the minifier leaves it; escaped, it must give the same result.
const snippets: [string, string][] = [
  ['a pattern with Latin-1 letters', 'return /diseño|revisión/.test("la revisión")'],
  ['a pattern past Latin-1', 'return "— Ana <a@b> escribió".replace(/^— (.*) <[^>]*>/, "$1")'],
  ['a class of such characters', 'return "a…b—c".split(/[…—]/).join("|")'],
  ['an astral character with the u flag', 'return /^.$/u.test("📎") && "x📎y".length'],
  ['a template literal', 'const n = 2; return `${n} días…`'],
];

describe('the build output in ASCII', () => {
  it.each(snippets)('%s keeps its meaning', (_name, body) => {
    const escaped = asciiSource(body);
    expect([...escaped].filter((ch) => ch.charCodeAt(0) > 0x7f)).toEqual([]);
    expect(escaped).not.toBe(body);
    expect(new Function(escaped)()).toEqual(new Function(body)());
  });

  it('leaves ASCII alone', () => {
    const body = 'return /a\\u00f1b/.test("x") ? "\\u2014" : `y`';
    expect(asciiSource(body)).toBe(body);
  });
});
