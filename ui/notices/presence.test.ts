import { describe, expect, it } from 'vitest';
import { forcedPresence, shellPresence } from './presence';
import { unknownPresence } from './policy';

describe('a forced presence', () => {
  it.each([
    ['the query names a state', undefined, '?presence=fullscreen', { state: 'fullscreen', app: null, source: 'manual' }],
    ['an unknown word in the query is ignored', undefined, '?presence=gaming', null],
    ['a state in capitals is not one of the six', undefined, '?presence=Busy', null],
    ['nothing forced', undefined, '?transport=fake', null],
    ['the global wins over the query', { state: 'busy', app: 'juego.exe' }, '?presence=quiet', { state: 'busy', app: 'juego.exe', source: 'manual' }],
    ['the global keeps its own source', { state: 'accepts', source: 'prueba' }, '', { state: 'accepts', app: null, source: 'prueba' }],
    ['a global without a valid state takes the query', { state: 'dormido' }, '?presence=presentation', { state: 'presentation', app: null, source: 'manual' }],
    ['a global without a state and no query reads unknown', {}, '', { state: 'unknown', app: null, source: 'manual' }],
  ])('%s', (_name, global, search, expected) => {
    expect(forcedPresence(global, search)).toEqual(expected);
  });
});

describe("the shell's presence", () => {
  it.each([
    [
      { state: 'fullscreen', app: 'game.exe', source: 'windows' },
      { state: 'fullscreen', app: 'game.exe', source: 'windows' },
    ],
    [
      { state: 'sleeping', app: 3 },
      { state: 'unknown', app: null, source: 'windows' },
    ],
    [{ state: 'quiet' }, { state: 'quiet', app: null, source: 'windows' }],
    ['busy', unknownPresence],
  ])('%j reads as %j', (answer, expected) => {
    expect(shellPresence(answer)).toEqual(expected);
  });
});
