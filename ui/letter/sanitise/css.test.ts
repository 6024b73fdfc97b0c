import { describe, expect, it } from 'vitest';
import { cssUrls, scrubCss } from './css';

describe('cssUrls', () => {
  it.each([
    ['url functions, quoted or not', 'a{background:URL( "//x/a.png" )} b{background:url(/b.png)}', ['//x/a.png', '/b.png']],
    ['escapes in the function name and the address', 'a{background:u\\72l(h\\74tps://x/e.png)}', ['https://x/e.png']],
    ['imports in any spelling, once each', '@IMPORT "https://x/a.css"; @\\69mport url(https://x/b.css);', ['https://x/a.css', 'https://x/b.css']],
    ['strings of image functions', 'a{background:image-set("https://x/1.png" 1x, \'/2.png\' 2x)}', ['https://x/1.png', '/2.png']],
    ['not other strings', 'a::after{content:"https://x/not-fetched"}', []],
    ['not inside comments', '/* url(https://x/c.png) */', []],
    ['an unterminated url runs to the end', 'a{background:url(https://x/u.png', ['https://x/u.png']],
  ])('%s', (_, css, urls) => {
    expect(cssUrls(css)).toEqual(urls);
  });
});

describe('scrubCss', () => {
  const blocked = (css: string) => scrubCss(css, { allowRemote: false });
  it.each([
    [
      'a remote url becomes none, a local one stays',
      'a{background:url(https://x/a.png),url(data:image/png;base64,AA)}',
      'a{background:none,url(data:image/png;base64,AA)}',
    ],
    ['an escaped url is judged decoded', 'a{background:\\75rl(//x/a.png)}', 'a{background:none}'],
    ['an image-set with one remote candidate becomes none', 'a{background:-webkit-image-set(url(/a.png) 1x, "https://x/b.png" 2x)}', 'a{background:none}'],
    ['an import block goes through its block', '@import url(https://x/a.css) screen { } p{color:red}', '  p{color:red}'],
    ['an import at the end of a block goes to the block end', '@media print{@import "https://x/a.css"}p{}', '@media print{ }p{}'],
    ['an import without a semicolon goes to the end', 'p{color:red} @import "https://x/a.css"', 'p{color:red}  '],
    ['no "<" is left to close the sheet', 'p{content:"</style><b>"} </style>', 'p{content:"\\3c /style>\\3c b>"} \\3c /style>'],
    [
      'a remote url set on a custom property becomes none',
      ':root{--x: url(//tracker.example/p.png)} p{background:var(--x)}',
      ':root{--x: none} p{background:var(--x)}',
    ],
    [
      'a remote address in a custom property’s string goes: image-set() would fetch it through var()',
      'p{--x: "//tracker.example/p.png"; --y: \'https://t.example/q\'; --z: "/local.png"; background:image-set(var(--x) 1x)}',
      'p{--x: ""; --y: ""; --z: "/local.png"; background:image-set(var(--x) 1x)}',
    ],
    ['an escaped address in a string is judged decoded', 'p{--x: "\\2f\\2ftracker.example/p.png"}', 'p{--x: ""}'],
    ['a remote address in any other string goes too', 'a::after{content:"https://x/not-fetched"}', 'a::after{content:""}'],
    [':host in any spelling matches nothing', ':HOST{a:b} :host(.x) p{} :host-context(body){}', ':not(*){a:b} :not(*) p{} :not(*){}'],
  ])('%s', (_, css, scrubbed) => {
    expect(blocked(css)).toBe(scrubbed);
  });

  it('leaves remote references to allowed content, but never :host', () => {
    expect(scrubCss('@import "https://x/a.css"; a{background:url(https://x/a.png)} :host{}', { allowRemote: true })).toBe(
      '@import "https://x/a.css"; a{background:url(https://x/a.png)} :not(*){}',
    );
  });

  it('prefixes id selectors only in selectors', () => {
    expect(scrubCss('#a, .b #c:not(#d) { color: #eee; } @media (x) { #e { border-color: #000 } }', { allowRemote: false, idPrefix: 'm-' })).toBe(
      '#m-a, .b #m-c:not(#m-d) { color: #eee; } @media (x) { #m-e { border-color: #000 } }',
    );
  });

  it('reads a large hostile sheet in one pass', () => {
    const css = 'url('.repeat(50_000) + '"'.repeat(10_000) + '\\'.repeat(10_000) + '/*'.repeat(10_000);
    expect(scrubCss(css, { allowRemote: false }).length).toBeGreaterThan(0);
    expect(cssUrls('a{background:url(https://x/1)}'.repeat(2_000))).toHaveLength(2_000);
  });
});
