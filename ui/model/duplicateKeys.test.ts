import { describe, expect, it } from 'vitest';
import { accountKeys } from './duplicateKeys';
import { identityKey, remoteMessageIdOf } from './fetchedMessage';
import { noteReplaced } from './messageChanges';
import { message } from './testkit';
import type { Message } from './types';

/** A server message of `acc-1` (or `over.accountId`) in INBOX. */
const server = (id: string, messageId: string | undefined, over: Partial<Message> = {}): Message =>
  message(id, { remote: { folder: 'INBOX', uid: Number(id.replace(/\D/g, '')) || 1, uidValidity: 7 }, remoteMessageId: messageId, ...over });

/** What the keys must say of a list, worked out from every message. */
function expected(list: readonly Message[], accountId: string) {
  const keyed = new Map<string, string[]>();
  for (const m of list) {
    if (m.accountId !== accountId || !m.remote) continue;
    const messageId = remoteMessageIdOf(m);
    const key = messageId ? `id ${messageId}` : `identity ${identityKey(m)}`;
    keyed.set(key, [...(keyed.get(key) ?? []), m.id]);
  }
  const byId = [...keyed].filter(([k]) => k.startsWith('id ')).map(([k, ids]) => [k.slice(3), [...ids].sort()] as const);
  const sets = [...keyed.values()].filter((ids) => ids.length > 1).map((ids) => [...ids].sort());
  return { byId: Object.fromEntries(byId), sets: sets.sort() };
}

function seen(list: readonly Message[], accountId: string, keys = accountKeys(list, accountId)) {
  const ids = new Set(list.flatMap((m) => remoteMessageIdOf(m) ?? []));
  const byId = [...ids]
    .map(
      (id) =>
        [
          id,
          keys
            .withMessageId(id)
            .map((m) => m.id)
            .sort(),
        ] as const,
    )
    .filter(([, found]) => found.length > 0);
  return {
    byId: Object.fromEntries(byId),
    sets: keys
      .duplicates()
      .map((set) => set.map((m) => m.id).sort())
      .sort(),
  };
}

const a1 = server('a1', 'one@x');
const a2 = server('a2', 'two@x');
const a3 = server('a3', 'One@X ');
const n1 = server('n1', undefined, { subject: 'Re: Hola', date: '2026-02-01T00:00:00.000Z' });
const n2 = server('n2', undefined, { subject: 'hola', date: '2026-02-01T00:00:00.000Z' });
const n3 = server('n3', undefined, { subject: 'Otra', date: '2026-02-01T00:00:00.000Z' });
const other = server('o1', 'one@x', { accountId: 'acc-2' });
const local = message('l1', { remoteMessageId: 'one@x' });
const page = (from: number, n: number, messageId = (i: number) => `p${i}@x`) =>
  Array.from({ length: n }, (_, i) => server(`p${from + i}`, messageId(from + i)));

// Each case: the lists asked about one after another (the keys of each are checked).
const cases: [string, (readonly Message[])[]][] = [
  [
    'a page of older letters put in front, then another',
    [
      [a1, a2],
      [...page(1, 3), a1, a2],
      [...page(4, 3), ...page(1, 3), a1, a2],
    ],
  ],
  [
    'a page bringing a letter already held',
    [
      [a1, a2, n1],
      [server('p1', 'two@x'), a1, a2, n1],
    ],
  ],
  [
    'a Message-ID told in other case and with spaces',
    [
      [a1, a2],
      [a3, a1, a2],
    ],
  ],
  ['a duplicate gone again', [[a3, a1, a2], [a1, a2], [a2]]],
  [
    'a record replaced in place under another Message-ID',
    [
      [a1, a3, a2],
      [a1, server('a3', 'three@x'), a2],
    ],
  ],
  [
    'a record replaced in place into a duplicate',
    [
      [a1, a2],
      [a1, server('a2', 'one@x')],
    ],
  ],
  [
    'letters without a Message-ID, keyed by subject, date and sender',
    [
      [n1, n3],
      [n2, n1, n3],
      [n1, n3],
    ],
  ],
  ['another account and a local letter are never keyed', [[a1], [other, local, a1], [a1, other]]],
  ['a list that shares nothing with the last', [[a1, a2], page(1, 200), [a3, a1]]],
  ['the same list asked again after another', [[a1, a3], [a2], [a1, a3]]],
  [
    'a list reordered',
    [
      [a1, a2, a3, n1],
      [n1, a3, a2, a1],
    ],
  ],
  ['many duplicates across pages', [page(1, 50, (i) => `d${i % 7}@x`), [...page(51, 100, (i) => `d${i % 11}@x`), ...page(1, 50, (i) => `d${i % 7}@x`)]]],
  ['the empty list', [[a1, a3], [], [a1, a3]]],
];

describe('the keys of an account`s server messages', () => {
  it.each(cases)('%s', (_, lists) => {
    for (const list of lists) expect(seen(list, 'acc-1')).toEqual(expected(list, 'acc-1'));
  });

  it('follows a change noted in place', () => {
    const before = [a1, a2, n1];
    expect(seen(before, 'acc-1')).toEqual(expected(before, 'acc-1'));
    const after = [a1, server('a2', 'one@x'), n1];
    noteReplaced(before, after, [1]);
    expect(seen(after, 'acc-1')).toEqual(expected(after, 'acc-1'));
  });

  it('keeps each account to itself when both are asked about in turn', () => {
    const list = [a1, a3, other, server('o2', 'one@x', { accountId: 'acc-2' }), a2];
    for (let round = 0; round < 2; round++) {
      for (const accountId of ['acc-1', 'acc-2']) expect(seen(list, accountId)).toEqual(expected(list, accountId));
      const grown = [server('o3', 'two@x', { accountId: 'acc-2' }), ...list];
      for (const accountId of ['acc-2', 'acc-1']) expect(seen(grown, accountId)).toEqual(expected(grown, accountId));
    }
  });

  it('hands out sets the caller may sort without touching the keys', () => {
    const list = [a3, a1, a2];
    const keys = accountKeys(list, 'acc-1');
    keys.duplicates()[0].reverse().pop();
    expect(seen(list, 'acc-1', keys)).toEqual(expected(list, 'acc-1'));
  });
});
