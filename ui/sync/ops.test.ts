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
    ['body only', { body: ['changed'] }, 0],
    ['attachments only', { trashedAt: '2026-01-01T00:00:00.000Z' }, 0],
    ['label order', { labels: ['y', 'x'] }, 1],
    ['stamps', { stamps: ['stamp-spam'] }, 1],
  ])('%s gives %i operations', (_name, change, count) => {
    const before = mailboxWith([{ ...a, labels: ['x', 'y'] }]);
    expect(diffMailboxes(before, { ...before, messages: [{ ...before.messages[0], ...change }] })).toHaveLength(count);
  });

  it('gives a drop then a meta holding every other part', () => {
    const current = { ...base, messages: [a], settings: { ...base.settings, language: 'en' as const } };
    const ops = diffMailboxes(base, current);
    expect(ops.map((op) => op.kind)).toEqual(['drop', 'meta']);
    const meta = ops[1] as Extract<PendingOp, { kind: 'meta' }>;
    expect(Object.keys(meta.fields).sort()).toEqual(Object.keys(base).filter((k) => k !== 'messages').sort());
    expect(meta.fields.settings?.language).toBe('en');
  });
});

describe('applyOps and tallyOps', () => {
  const base = mailboxWith([message('a')]);

  it('inserts an unknown put first, ignores a drop of an unknown id and does not touch the input', () => {
    const out = applyOps(base, [{ kind: 'put', message: message('z') }, { kind: 'drop', id: 'nope' }]);
    expect(out.messages.map((m) => m.id)).toEqual(['z', 'a']);
    expect(base.messages).toHaveLength(1);
  });

  it('counts a put and a drop of the same new id as one added and one removed', () => {
    expect(tallyOps(base, [{ kind: 'put', message: message('n') }, { kind: 'drop', id: 'n' },
      { kind: 'put', message: message('a') }])).toEqual({ added: 1, changed: 1, removed: 1 });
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
