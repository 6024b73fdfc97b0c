import { cascadePosition, clampLetterWindowSize, nextZ, raiseLetterWindow, type LetterWindow } from './geometry';
import { composeAddress, composeLabel, parseComposeRoute, secondaryWindowIds, windowRole } from './routes';

describe('parseComposeRoute', () => {
  it.each([
    ['', null],
    ['?compose=reply', null],
    ['?compose=', null],
    ['?compose=new', { kind: 'new', draftId: null, accountId: null }],
    ['?compose=new&account=acc-work', { kind: 'new', draftId: null, accountId: 'acc-work' }],
    ['?compose=draft-17', { kind: 'draft', draftId: 'draft-17', accountId: null }],
    ['?compose=reply&reply=m1&dispatch=forward', { kind: 'reply', draftId: null, accountId: null, reply: { messageId: 'm1', dispatch: 'forward' } }],
    ['?compose=reply&reply=m1&dispatch=reply-all', { kind: 'reply', draftId: null, accountId: null, reply: { messageId: 'm1', dispatch: 'reply-all' } }],
    ['?compose=reply&reply=m1&dispatch=bogus', { kind: 'reply', draftId: null, accountId: null, reply: { messageId: 'm1', dispatch: 'reply' } }],
  ])('%s', (search, route) => {
    expect(parseComposeRoute(search)).toEqual(route);
  });

  it('labels and addresses the compose windows', () => {
    const reply = parseComposeRoute('?compose=reply&reply=m 1&dispatch=forward')!;
    expect([composeLabel(reply), composeAddress(reply)]).toEqual(['compose-reply-m 1-forward', 'index.html?compose=reply&reply=m%201&dispatch=forward']);
    expect(composeLabel(parseComposeRoute('?compose=d1')!)).toBe('compose-d1');
    expect(composeAddress(parseComposeRoute('?compose=new&account=a')!)).toBe('index.html?compose=new&account=a');
  });

  it('tells roles and the ids a secondary window loads', () => {
    expect(['', '?letter=m', '?compose=new', '?compose=reply', '?surface=notify', '?open=m'].map(windowRole)).toEqual([
      'main',
      'letter',
      'compose',
      'main',
      'notice',
      'main',
    ]);
    expect(secondaryWindowIds('?letter=m', true)).toEqual(['m']);
    expect(secondaryWindowIds('?letter=m', false)).toEqual([]);
    expect(secondaryWindowIds('?compose=reply&reply=r', true)).toEqual(['r']);
    expect(secondaryWindowIds('?compose=new', true)).toEqual([]);
  });
});

describe('window geometry', () => {
  it.each([
    [
      { width: 300, height: 200 },
      { width: 380, height: 420 },
    ],
    [
      { width: 7000, height: 900 },
      { width: 6000, height: 900 },
    ],
    [
      { width: Number.NaN, height: 500.6 },
      { width: 720, height: 501 },
    ],
    [null, { width: 720, height: 820 }],
  ])('clamps %j to %j', (size, out) => {
    expect(clampLetterWindowSize(size)).toEqual(out);
  });

  it.each([
    [0, { width: 1440, height: 900 }, { x: 24, y: 16 }],
    [3, { width: 1440, height: 900 }, { x: 102, y: 88 }],
    [9, { width: 1440, height: 900 }, { x: 50, y: 40 }],
    [-1, { width: 1440, height: 900 }, { x: 206, y: 184 }],
    [7, { width: 700, height: 600 }, { x: 24, y: 0 }],
  ])('cascades index %i in %j to %j', (index, area, at) => {
    expect(cascadePosition(index, area)).toEqual(at);
  });

  it('raises a letter window to the top and renumbers the others', () => {
    const w = (messageId: string, z: number): LetterWindow => ({ messageId, z, at: null, native: false, from: null });
    const list = [w('b', 3), w('a', 1), w('c', 2)];
    expect(nextZ([])).toBe(1);
    expect(nextZ(list)).toBe(4);
    expect(raiseLetterWindow(list, 'b')).toBe(list);
    expect(raiseLetterWindow(list, 'zz')).toBe(list);
    expect(raiseLetterWindow(list, 'a').map((x) => [x.messageId, x.z])).toEqual([
      ['b', 2],
      ['a', 3],
      ['c', 1],
    ]);
  });
});
