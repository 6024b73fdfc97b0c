import { describe, expect, it } from 'vitest';
import { bareContentId, hasCidRefs, resolveCidRefs } from './cid';
import { isRemoteUrl, isSafeHref, linkTarget, mailtoAddress, safeImageDataUrl } from './urls';

describe('addresses', () => {
  it.each([
    ['http://a', true],
    [' HTTPS://a', true],
    ['//a', true],
    ['\\\\a', true],
    ['/\\a', true],
    ['\u0001https://a', true],
    ['ht\ttp://a', true],
    ['/local.png', false],
    ['data:image/png;base64,AA', false],
    ['cid:a', false],
    ['', false],
  ])('isRemoteUrl(%j) is %s', (value, remote) => {
    expect(isRemoteUrl(value)).toBe(remote);
  });

  it.each([
    ['#top', true],
    ['MAILTO:a@b', true],
    ['https://a', true],
    ['//a', true],
    ['ana@example.com', true],
    ['javascript:x', false],
    ['java\tscript:x', false],
    ['\u0001javascript:x', false],
    ['tel:1', false],
    ['data:text/html,x', false],
    ['/relative', false],
  ])('isSafeHref(%j) is %s', (value, safe) => {
    expect(isSafeHref(value)).toBe(safe);
  });

  it.each([
    ['mailto:ana%40example.com?subject=x', 'ana@example.com'],
    ['MAILTO:ana%ZZ@example.com?subject=x', 'ana%ZZ@example.com'],
    ['mailto:%E0%A4%A@example.com', '%E0%A4%A@example.com'],
  ])('mailtoAddress(%j) is %j', (href, address) => {
    expect(mailtoAddress(href)).toBe(address);
  });

  it.each([
    ['https://example.com/a?b=1&c=2', { kind: 'web', url: 'https://example.com/a?b=1&c=2' }],
    ['mailto:ana@example.com', { kind: 'mail', address: 'ana@example.com' }],
    ['#top', { kind: 'none' }],
    ['//example.com', { kind: 'none' }],
    ['javascript:alert(1)', { kind: 'none' }],
    ['https://', { kind: 'none' }],
    [null, { kind: 'none' }],
  ])('linkTarget(%j)', (href, target) => {
    expect(linkTarget(href)).toEqual(target);
  });

  it.each([
    ['data:image/png;base64,iVBORw0KGgo=', 'data:image/png;base64,iVBORw0KGgo='],
    ['data:image/svg+xml;base64,PHN2Zz4=\n', 'data:image/svg+xml;base64,PHN2Zz4='],
    ['data:text/html;base64,PHA+', null],
    ['data:image/png;base64,"><script>', null],
    ['data:image/png,<svg>', null],
  ])('safeImageDataUrl(%j)', (value, safe) => {
    expect(safeImageDataUrl(value)).toBe(safe);
  });
});

describe('cid pictures', () => {
  const data = 'data:image/png;base64,AAAA';
  it('finds cid references in any case', () => {
    expect(hasCidRefs('<img src="CID:a">')).toBe(true);
    expect(hasCidRefs('<img src="a">')).toBe(false);
    expect(bareContentId(' <a@b> ')).toBe('a@b');
  });

  it.each([
    ['a known id, percent-encoded and in brackets', '<img src="cid:%3Clogo@x%3E">', new Map([['logo@x', data]]), `<img src="${data}">`],
    ['an id that is not valid percent-encoding is looked up as written', '<img src="cid:50%off">', new Map([['50%off', data]]), `<img src="${data}">`],
    ['a background', '<td background="cid:bg">', new Map([['bg', data]]), `<td background="${data}">`],
    ['a missing part becomes data-cid', '<img alt="x" src="cid:&lt;gone&gt;">', new Map<string, string>(), '<img alt="x" data-cid="gone">'],
    ['a part whose data is not a picture is not inserted', '<img src="cid:a">', new Map([['a', 'data:text/html;base64,PHA+']]), '<img data-cid="a">'],
    ['an id with a quote stays escaped', '<img src="cid:a&quot;b">', new Map<string, string>(), '<img data-cid="a&quot;b">'],
  ])('%s', (_, html, map, resolved) => {
    expect(resolveCidRefs(html, map)).toBe(resolved);
  });
});
