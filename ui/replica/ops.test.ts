import { mailboxWith, message } from '../model/testkit';
import type { PendingOp } from '../model/types';
import { applyOps, diffMailboxes, isPendingOp, tallyOps } from './ops';

describe('diffMailboxes', () => {
  const a = message('a');
  const b = message('b');
  const base = mailboxWith([a, b]);

  it('gives one whole put for a message marked read', () => {
    const read = { ...a, unread: false };
    expect(diffMailboxes(base, { ...base, messages: [read, b] })).toEqual([{ kind: 'put', message: read }]);
  });

  it('puts new messages last-first so that applying them keeps their order', () => {
    const [n1, n2, n3] = [message('n1'), message('n2'), message('n3')];
    const current = { ...base, messages: [n1, n2, n3, a, b] };
    const ops = diffMailboxes(base, current);
    expect(ops.map((op) => (op.kind === 'put' ? op.message.id : op.kind))).toEqual(['n3', 'n2', 'n1']);
    expect(applyOps(base, ops).messages.map((m) => m.id)).toEqual(['n1', 'n2', 'n3', 'a', 'b']);
  });

  it.each([
    ['the body alone gives a local put', { body: ['changed'] }, [{ local: true }]],
    ['the trash time alone gives a local put', { trashedAt: '2026-01-01T00:00:00.000Z' }, [{ local: true }]],
    ['a send back-off gives a local put', { sendAfter: '2026-01-01T00:00:30.000Z', sendAttempts: 1 }, [{ local: true }]],
    ['label order gives a put to send', { labels: ['y', 'x'] }, [{ local: undefined }]],
    ['stamps and body give one put to send', { stamps: ['stamp-spam'], body: ['x'] }, [{ local: undefined }]],
    ['an equal copy gives nothing', {}, []],
  ])('%s', (_name, change, expected) => {
    const before = mailboxWith([{ ...a, labels: ['x', 'y'] }]);
    const current = { ...before, messages: [{ ...before.messages[0], ...change }] };
    const ops = diffMailboxes(before, current);
    expect(ops.map((op) => ({ local: op.kind === 'put' ? op.local : 'not a put' }))).toEqual(expected);
    if (ops[0]?.kind === 'put') expect(ops[0].message).toBe(current.messages[0]);
  });

  it('gives a drop then a meta holding every other part', () => {
    const current = { ...base, messages: [a], settings: { ...base.settings, language: 'en' as const } };
    const ops = diffMailboxes(base, current);
    expect(ops.map((op) => op.kind)).toEqual(['drop', 'meta']);
    const meta = ops[1] as Extract<PendingOp, { kind: 'meta' }>;
    expect(Object.keys(meta.fields).sort()).toEqual(
      Object.keys(base)
        .filter((k) => k !== 'messages')
        .sort(),
    );
    expect(meta.fields.settings?.language).toBe('en');
  });
});

describe('applyOps and tallyOps', () => {
  const base = mailboxWith([message('a')]);

  it('inserts an unknown put first, ignores a drop of an unknown id and does not touch the input', () => {
    const out = applyOps(base, [
      { kind: 'put', message: message('z') },
      { kind: 'drop', id: 'nope' },
    ]);
    expect(out.messages.map((m) => m.id)).toEqual(['z', 'a']);
    expect(base.messages).toHaveLength(1);
  });

  it('counts a put and a drop of the same new id as one added and one removed', () => {
    expect(
      tallyOps(base, [
        { kind: 'put', message: message('n') },
        { kind: 'drop', id: 'n' },
        { kind: 'put', message: message('a') },
      ]),
    ).toEqual({ added: 1, changed: 1, removed: 1 });
  });
});

describe('isPendingOp', () => {
  it.each([
    [{ kind: 'put', message: message('a') }, true],
    [{ kind: 'drop', id: 'a' }, true],
    [{ kind: 'meta', fields: {} }, true],
    [{ kind: 'drop', id: '' }, false],
    [{ kind: 'put', message: { id: 'a' } }, false],
    [{ kind: 'meta', fields: [] }, false],
    [{ kind: 'burn', id: 'a' }, false],
    [null, false],
  ])('%j → %s', (value, ok) => {
    expect(isPendingOp(value)).toBe(ok);
  });
});
