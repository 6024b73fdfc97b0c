import { letterLinkAction } from './linkClicks';

describe('a click on a link in a letter', () => {
  it.each([
    ['mailto:ana@example.test', { kind: 'compose', to: 'ana@example.test' }],
    ['MAILTO:Ana%20D%C3%ADaz%20%3Cana@example.test%3E?subject=hola', { kind: 'compose', to: 'Ana Díaz <ana@example.test>' }],
    // Malformed escapes are kept as written instead of failing.
    ['mailto:ana%E0%A4%A@example.test', { kind: 'compose', to: 'ana%E0%A4%A@example.test' }],
    ['mailto:100%@example.test', { kind: 'compose', to: '100%@example.test' }],
    ['mailto:', { kind: 'none' }],
    ['https://example.test/a?b=1&c=2', { kind: 'browser', url: 'https://example.test/a?b=1&c=2' }],
    ['HTTP://Example.test', { kind: 'browser', url: 'http://example.test/' }],
    ['javascript:alert(1)', { kind: 'none' }],
    ['#', { kind: 'none' }],
    ['file:///etc/passwd', { kind: 'none' }],
    ['https://', { kind: 'none' }],
    [null, { kind: 'none' }],
  ])('%j', (href, action) => {
    expect(letterLinkAction(href)).toEqual(action);
  });
});
