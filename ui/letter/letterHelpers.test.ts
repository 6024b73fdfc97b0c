import { message } from '../model/testkit';
import type { PgpStatus } from '../model/types';
import { letterLinks } from './links';
import { badgeState, signerText } from './signatureBadge';
import { letterSnoozeTimes } from './snoozeTimes';

describe('letter links', () => {
  it('cuts trailing punctuation, drops the final slash and "www.", and keeps six distinct links', () => {
    const body = [
      'Mirá https://www.example.org/docs/guia/. Y también (https://b.test/x?y=1).',
      'Repetido https://b.test/x?y=1 y https://c.test/ https://d.test/a https://e.test/b',
      'Séptimo https://f.test/c y octavo https://g.test/',
    ];
    expect(letterLinks(message('m', { body, preview: '' }))).toEqual([
      { url: 'https://www.example.org/docs/guia/', host: 'example.org', path: '/docs/guia' },
      { url: 'https://b.test/x?y=1', host: 'b.test', path: '/x' },
      { url: 'https://c.test/', host: 'c.test', path: '' },
      { url: 'https://d.test/a', host: 'd.test', path: '/a' },
      { url: 'https://e.test/b', host: 'e.test', path: '/b' },
      { url: 'https://f.test/c', host: 'f.test', path: '/c' },
    ]);
  });

  it('reads the preview after the body and leaves out what does not parse', () => {
    const links = letterLinks(message('m', { body: ['sin enlaces', 'http://[mal/'], preview: 'ver http://a.test/p!' }));
    expect(links).toEqual([{ url: 'http://a.test/p', host: 'a.test', path: '/p' }]);
  });
});

describe('letter snooze times', () => {
  const local = (s: string) => new Date(s);
  const shown = (now: Date) => letterSnoozeTimes(now).map((p) => `${p.id} ${p.until.toString().slice(0, 21)}`);

  it.each([
    // Wednesday 21:37: later today is 01:00 of Thursday.
    [
      '2026-03-18T21:37:00',
      ['later Thu Mar 19 2026 01:00', 'tomorrow Thu Mar 19 2026 08:00', 'weekend Sat Mar 21 2026 09:00', 'next-week Wed Mar 25 2026 08:00'],
    ],
    // On a Saturday the weekend is a week ahead.
    [
      '2026-03-21T10:15:00',
      ['later Sat Mar 21 2026 14:00', 'tomorrow Sun Mar 22 2026 08:00', 'weekend Sat Mar 28 2026 09:00', 'next-week Sat Mar 28 2026 08:00'],
    ],
    [
      '2026-03-20T23:59:00',
      ['later Sat Mar 21 2026 03:00', 'tomorrow Sat Mar 21 2026 08:00', 'weekend Sat Mar 21 2026 09:00', 'next-week Fri Mar 27 2026 08:00'],
    ],
  ])('from %s', (now, expected) => {
    expect(shown(local(now))).toEqual(expected);
  });
});

describe('signature badge', () => {
  const status = (over: Partial<PgpStatus>): PgpStatus => ({
    state: 'valid',
    signer: null,
    keyId: null,
    fingerprint: null,
    method: null,
    detail: null,
    ...over,
  });

  it.each([
    [null, null],
    [status({ state: 'none' }), null],
    [status({ state: 'valid' }), 'valid'],
    [status({ state: 'invalid' }), 'invalid'],
    [status({ state: 'encrypted' }), 'encrypted'],
    [status({ state: 'unknown-key' }), 'unknown'],
  ])('%j shows %s', (s, shownState) => {
    expect(badgeState(s)).toBe(shownState);
  });

  it.each([
    [{ signer: '  Ana <ana@x.test> ', keyId: 'AB' }, 'Ana <ana@x.test>'],
    [{ signer: ' ', keyId: ' 9F8E7D6C ' }, '9F8E7D6C'],
    [{ fingerprint: '0f1e 2d3c 4b5a 6978 a5b4 c3d2' }, 'A5B4C3D2'],
    [{}, ''],
  ])('who signed %j: %j', (over, text) => {
    expect(signerText(status(over))).toBe(text);
  });
});
