// Character references in attribute values, decoded the way the browser's parser
// would before a value is judged. Named references are limited to the ones that can
// turn a value into another address (punctuation, white space); the rest stand for
// letters outside ASCII, which change no scheme or host, and are left as written.

const named: Readonly<Record<string, string>> = {
  amp: '&',
  lt: '<',
  gt: '>',
  quot: '"',
  apos: "'",
  nbsp: '\u00a0',
  colon: ':',
  sol: '/',
  bsol: '\\',
  period: '.',
  comma: ',',
  semi: ';',
  quest: '?',
  num: '#',
  percnt: '%',
  commat: '@',
  excl: '!',
  equals: '=',
  plus: '+',
  ast: '*',
  lpar: '(',
  rpar: ')',
  lsqb: '[',
  rsqb: ']',
  lbrack: '[',
  rbrack: ']',
  lcub: '{',
  rcub: '}',
  lbrace: '{',
  rbrace: '}',
  verbar: '|',
  vert: '|',
  lowbar: '_',
  dash: '\u2010',
  hyphen: '\u2010',
  dollar: '$',
  Hat: '^',
  grave: '`',
  Tab: '\t',
  NewLine: '\n',
};

// Written without the semicolon, these still count when nothing alphanumeric or "=" follows.
const legacy = new Set(['amp', 'lt', 'gt', 'quot', 'nbsp', 'AMP', 'LT', 'GT', 'QUOT']);

function fromCodePoint(code: number): string {
  if (code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return '\ufffd';
  return String.fromCodePoint(code);
}

const referencePattern = /&(?:#[xX]([0-9a-fA-F]{1,8})|#([0-9]{1,10})|([A-Za-z][A-Za-z0-9]{0,31}))(;?)/g;

/** An attribute value as the parser hands it to the page. */
export function decodeAttributeValue(value: string): string {
  if (!value.includes('&')) return value;
  return value.replace(referencePattern, (whole, hex: string | undefined, dec: string | undefined, name: string | undefined, semi: string, at: number) => {
    if (hex !== undefined) return fromCodePoint(parseInt(hex, 16));
    if (dec !== undefined) return fromCodePoint(Number(dec));
    const key = name ?? '';
    const upper = key.toUpperCase();
    if (semi) return named[key] ?? (legacy.has(key) ? named[key.toLowerCase()] : whole);
    if (!legacy.has(key) && !legacy.has(upper)) return whole;
    const next = value.charAt(at + whole.length);
    if (/[A-Za-z0-9=]/.test(next)) return whole;
    return named[key.toLowerCase()] ?? whole;
  });
}
