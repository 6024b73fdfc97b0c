import { describe, expect, it } from 'vitest';
import { letterLinks } from '../letter/links';
import { messageLinks } from '../views/envelope/strip';
import { MAX_WEB_LINKS, webLinks } from './webLinks';

const ANY = /https?:\/\/\S+/g;

describe('webLinks', () => {
  it.each([
    ['trailing punctuation cut, bare slash empty', ['see http://a.test/!'], [{ url: 'http://a.test/', host: 'a.test', path: '' }]],
    ['www. dropped, final slash dropped', ['https://www.b.test/x/y/).'], [{ url: 'https://www.b.test/x/y/', host: 'b.test', path: '/x/y' }]],
    ['same url once, across texts', ['http://c.test/p', 'again http://c.test/p'], [{ url: 'http://c.test/p', host: 'c.test', path: '/p' }]],
    ['no host name, not a link', ['http://[bad/ http://'], []],
  ])('%s', (_name, texts, expected) => {
    expect(webLinks(texts, ANY)).toEqual(expected);
  });

  it('stops at the most links, in the order written', () => {
    const texts = ['http://1.test http://2.test http://3.test', 'http://4.test http://5.test http://6.test http://7.test'];
    expect(webLinks(texts, ANY).map((l) => l.host)).toEqual(['1.test', '2.test', '3.test', '4.test', '5.test', '6.test']);
    expect(MAX_WEB_LINKS).toBe(6);
  });

  // The letter lists lower-case schemes anywhere; the envelope strip takes either case, only at a word start.
  it.each([
    ['HTTPS://Upper.test/a', [], ['https://upper.test/a']],
    ['xhttp://inside.test', ['http://inside.test'], []],
    ['plain http://both.test', ['http://both.test'], ['http://both.test/']],
  ])('%s: letter and envelope each keep their own rule', (text, letter, envelope) => {
    expect(letterLinks({ body: [text], preview: '' }).map((l) => l.url)).toEqual(letter);
    expect(messageLinks({ body: [text], preview: '' }).map((l) => new URL(l.url).href)).toEqual(envelope);
  });
});
