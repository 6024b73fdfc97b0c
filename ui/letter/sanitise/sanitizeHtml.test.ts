// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { allowedTags } from './allowedTags';
import { hostileCorpus, hostileHtml } from './hostile/corpus.mjs';
import { auditLetter } from './hostile/audit.mjs';
import { maxNesting } from './nesting';
import { remoteRefs } from './remoteRefs';
import { sanitizeHtml } from './sanitizeHtml';

const blocked = (html: string) => sanitizeHtml(html, { allowRemote: false });
const allowed = (html: string) => sanitizeHtml(html, { allowRemote: true });

function mounted(html: string): HTMLElement {
  const host = document.createElement('div');
  host.innerHTML = html;
  return host;
}

describe('sanitizeHtml', () => {
  it.each([
    ['a remote picture moves to data-blocked-src', '<img src="http://t.example/a.png">', '<img data-blocked-src="http://t.example/a.png">'],
    [
      'a scheme-relative source, quoted or not, is remote',
      '<img src=//t.example/a><img src="//t.example/b">',
      '<img data-blocked-src="//t.example/a"><img data-blocked-src="//t.example/b">',
    ],
    [
      'data and cid sources stay',
      '<img src="data:image/png;base64,AAAA"><img src="cid:logo@x">',
      '<img src="data:image/png;base64,AAAA"><img src="cid:logo@x">',
    ],
    [
      'a srcset with one remote candidate is kept whole aside',
      '<img srcset="/a.png 1x, https://t.example/b.png 2x">',
      '<img data-blocked-srcset="/a.png 1x, https://t.example/b.png 2x">',
    ],
    [
      'a remote address kept in a custom property goes, in a sheet and in a style attribute',
      '<style>p{--x: url(//tracker.example/p.png); --y: "//tracker.example/q.png"; background: var(--x), image-set(var(--y) 1x)}</style>' +
        '<p style="--z: \'https://tracker.example/r.png\'; background-image: image-set(var(--z) 1x)">a</p>',
      '<style>p{--x: none; --y: ""; background: var(--x), image-set(var(--y) 1x)}</style>' +
        '<p style="--z: &quot;&quot;; background-image: image-set(var(--z) 1x)">a</p>',
    ],
    [
      'a remote url in a style attribute becomes none',
      '<p style="color: red; background: url(https://t.example/x.png)">a</p>',
      '<p style="color: red; background: none">a</p>',
    ],
    [
      'an import in a style element goes to its semicolon',
      '<style>@import url("https://t.example/s.css"); p { color: red }</style>',
      '<style>  p { color: red }</style>',
    ],
    ['a javascript link keeps its text and loses its href', '<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    [
      'mailto and fragment links stay',
      '<a href="mailto:ana@example.com">a</a><a href="#top">b</a>',
      '<a href="mailto:ana@example.com">a</a><a href="#top">b</a>',
    ],
    ['handlers go, a class stays', '<p onclick="x()" class="lead">a</p>', '<p class="lead">a</p>'],
    ['an input disappears', '<p>a<input value="b"></p>', '<p>a</p>'],
    ['a video loses its tags and keeps its text', '<video src="/v.mp4">old text</video>', 'old text'],
    ['a script with a remote source disappears', '<p>a</p><script src="https://t.example/s.js"></script>', '<p>a</p>'],
    ['tag names come back in lower case', '<P><B>a</B></P>', '<p><b>a</b></p>'],
    [
      'ids, names and labels are prefixed; form and ping go',
      '<label for="n">a</label><a id="top" name="x" ping="/p" form="f">b</a>',
      '<label for="mail-n">a</label><a id="mail-top" name="mail-x">b</a>',
    ],
    [
      'a head style is kept for the letter',
      '<html><head><title>t</title><style>p{color:red}</style></head><body><p>a</p></body></html>',
      't<style>p{color:red}</style><p>a</p>',
    ],
    ['old comment wrappers in a sheet go, the rules stay', '<style><!-- p{color:red} --></style>', '<style>  p{color:red}  </style>'],
    [
      'id selectors follow the prefixed ids; colours do not',
      '<style>#main .a, p#x { color: #fff }</style>',
      '<style>#mail-main .a, p#mail-x { color: #fff }</style>',
    ],
    [
      ':host and :host-context match nothing, escapes decoded',
      '<style>:host{position:fixed}:ho\\73t-context(body) p{color:red}</style>',
      '<style>:not(*){position:fixed}:not(*) p{color:red}</style>',
    ],
    [
      'a sheet with CRLF line ends and a NUL is read as the parser reads it',
      '<style>p{color:red}\r\n#a{background:url(https://t.example/x.png)}\r\0</style>',
      '<style>p{color:red}\n#mail-a{background:none}\n\ufffd</style>',
    ],
    ['a "<style" in a comment or an attribute value is no sheet', '<!-- <style>#a{}</style> --><p title="<style>#b{}">x</p>', '<p title="<style>#b{}">x</p>'],
  ])('%s', (_, html, expected) => {
    expect(blocked(html)).toBe(expected);
  });

  it('scrubs a letter of many sheets in its text, rewriting none in the parsed tree', () => {
    const textContent = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent')!;
    let rewritten = 0;
    Object.defineProperty(Node.prototype, 'textContent', {
      ...textContent,
      set(this: Node, value: string) {
        if (this.nodeName === 'STYLE') rewritten++;
        textContent.set!.call(this, value);
      },
    });
    try {
      const sheet = (i: number) => `<div>${i}</div><style>/* ${i} */ #n${i} { background: url(https://t.example/${i}.png) }</style>`;
      const out = blocked(Array.from({ length: 50 }, (_, i) => sheet(i)).join(''));
      expect(rewritten).toBe(0);
      const sheets = [...mounted(out).querySelectorAll('style')].map((s) => s.textContent);
      expect(sheets).toEqual(Array.from({ length: 50 }, (_, i) => `  #mail-n${i} { background: none }`));
    } finally {
      Object.defineProperty(Node.prototype, 'textContent', textContent);
    }
  });

  it('keeps remote references when remote content is allowed, and still removes what runs', () => {
    const html =
      '<img src="https://t.example/a.png" srcset="https://t.example/b.png 2x" onerror="x()">' +
      '<p style="background:url(https://t.example/c.png)">a</p><a href="javascript:x()">b</a>';
    expect(allowed(html)).toBe(
      '<img src="https://t.example/a.png" srcset="https://t.example/b.png 2x">' + '<p style="background:url(https://t.example/c.png)">a</p><a>b</a>',
    );
    expect(allowed('<style>:host{display:none}</style>')).toBe('<style>:not(*){display:none}</style>');
  });

  it('decodes character references before judging and escapes them again on output', () => {
    const out = blocked('<a href="https://t.example/?a=1&amp;b=2">x</a><img src="&#104;ttps&colon;//t.example/p.gif">');
    expect(out).toBe('<a href="https://t.example/?a=1&amp;b=2">x</a><img data-blocked-src="https://t.example/p.gif">');
    expect(mounted(out).querySelector('a')!.getAttribute('href')).toBe('https://t.example/?a=1&b=2');
  });

  it('caps very deep nesting before parsing and keeps the text', () => {
    const depth = 20_000;
    const out = blocked('<div>'.repeat(depth) + 'deep' + '</div>'.repeat(depth));
    const host = mounted(out);
    let level = 0;
    for (let node: Element | null = host.firstElementChild; node; node = node.firstElementChild) level++;
    expect(level).toBeLessThanOrEqual(maxNesting);
    expect(host.textContent).toBe('deep');
  });

  it('gives nothing for nothing', () => {
    expect(blocked('')).toBe('');
  });
});

describe('the hostile corpus', () => {
  const origin = 'http://127.0.0.1:9';
  it.each(hostileCorpus.map((sample) => [sample.name, sample] as const))('%s', (_, sample) => {
    const html = hostileHtml(sample, origin);
    const out = blocked(html);
    expect(auditLetter(mounted(out), { allowedTags, allowRemote: false, host: false })).toEqual([]);
    // nothing left in the cleaned text would be fetched, however it is read
    expect(remoteRefs(out)).toEqual([]);
    expect(auditLetter(mounted(allowed(html)), { allowedTags, allowRemote: true, host: false })).toEqual([]);
  });
});
