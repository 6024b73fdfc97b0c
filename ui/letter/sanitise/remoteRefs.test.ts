import { describe, expect, it } from 'vitest';
import { capNesting } from './nesting';
import { countTracking, remoteRefs } from './remoteRefs';
import { srcsetUrls } from './srcset';

describe('remoteRefs', () => {
  it.each([
    [
      'references decoded before judging',
      '<img src="&#104;ttps://t/a.png"><img src="http&colon;//t/b.png"><img src="\thttps://t/c">',
      ['https://t/a.png', 'http://t/b.png', 'https://t/c'],
    ],
    ['scheme-relative with backslashes', '<img src="\\\\t/a"><img src="/\\t/b">', ['\\\\t/a', '/\\t/b']],
    [
      'image-set and imports in any spelling',
      '<div style="background:image-set(\'https://t/1\' 1x)"></div><style>@IMPORT "https://t/2";</style>',
      ['https://t/1', 'https://t/2'],
    ],
    ['CSS escapes', '<div style="background:u\\72l(https://t/e)"></div>', ['https://t/e']],
    ['nothing in comments or raw text', '<!-- <img src="https://t/a"> --><textarea><img src="https://t/b"></textarea><p>x</p>', []],
    ['the first of a repeated attribute counts, as in the browser', '<img src="/local" src="https://t/a">', []],
    ['a tag cut off by the end counts nothing', '<img src="https://t/a" alt="open', []],
  ])('%s', (_, html, refs) => {
    expect(remoteRefs(html)).toEqual(refs);
    expect(countTracking(html)).toBe(refs.length);
  });

  it('counts a megabyte of hostile markup', () => {
    const unit = `<img src=https://t/x alt="<a '"><!-- <img src=https://t/no> --><p title='url(' style="x:url('">`;
    const units = Math.ceil(1_000_000 / unit.length);
    expect(countTracking(unit.repeat(units) + '<a title="' + '<img src=https://t/cut>'.repeat(1000))).toBe(units);
    expect(countTracking('<img src="https://t/p">'.repeat(40_000))).toBe(40_000);
  });
});

describe('srcsetUrls', () => {
  it.each([
    ['/a.png 1x, https://t/b.png 2x', ['/a.png', 'https://t/b.png']],
    ['data:image/png;base64,AA,BB 1x,https://t/c', ['data:image/png;base64,AA,BB', 'https://t/c']],
    ['a.png,b.png', ['a.png,b.png']],
    ['a.png, ,b.png 100w', ['a.png', 'b.png']],
    [' , ', []],
  ])('%s', (value, urls) => {
    expect(srcsetUrls(value)).toEqual(urls);
  });
});

describe('capNesting', () => {
  it('drops opening and closing tags past the limit, keeping their text', () => {
    expect(capNesting('<b>'.repeat(5) + 'x' + '</b>'.repeat(5), 3)).toBe('<b><b><b>x</b></b></b>');
  });

  it('lets siblings that the parser closes stand side by side', () => {
    const html = '<ul>' + '<li>a'.repeat(500) + '</ul>' + '<p>b'.repeat(500);
    expect(capNesting(html, 3)).toBe(html);
  });

  it('leaves void elements and raw text alone', () => {
    const html = '<div><img src=a><br><style>' + '<div>'.repeat(200) + '</style></div>';
    expect(capNesting(html, 2)).toBe(html);
  });
});
