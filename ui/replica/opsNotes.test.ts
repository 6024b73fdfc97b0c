import { describe, expect, it } from 'vitest';
import { notedReplacements } from '../model/messageChanges';
import { mailboxWith, message } from '../model/testkit';
import { applyOps } from './ops';

describe('operations applied to a mailbox', () => {
  const mailbox = mailboxWith([message('a'), message('b'), message('c')]);

  it('note the records they replace in place, so the store looks at those alone', () => {
    const after = applyOps(mailbox, [
      { kind: 'put', message: { ...mailbox.messages[2], unread: false } },
      { kind: 'put', message: { ...mailbox.messages[0], starred: true } },
    ]);
    expect(notedReplacements(mailbox.messages, after.messages)).toEqual([0, 2]);
    expect(after.messages.map((m) => [m.id, m.unread, m.starred])).toEqual([
      ['a', true, true],
      ['b', true, false],
      ['c', false, false],
    ]);
  });

  it.each([
    ['an arrival', { kind: 'put' as const, message: message('d') }],
    ['a removal', { kind: 'drop' as const, id: 'b' }],
  ])('note nothing after %s, which changes the list otherwise', (_name, op) => {
    expect(notedReplacements(mailbox.messages, applyOps(mailbox, [op]).messages)).toBeNull();
  });
});
