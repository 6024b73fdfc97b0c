import { account, mailboxWith, message, person } from '../../model/testkit';
import type { Box, Rule } from '../../model/types';
import { parseRulesFile } from '../../rules/file';
import { fakeClockPerTest, started, testEnv } from '../testEnv';

fakeClockPerTest(new Date('2026-03-10T09:00:00.000Z'));

const box: Box = { id: 'box-1', name: 'Facturas', tone: 'kraft', labelStyle: 'clasica', at: { x: 0, y: 0 }, seenAt: '2026-01-01T00:00:00.000Z' };
const rules: Rule[] = [
  {
    id: 'r1',
    name: 'A la caja',
    enabled: true,
    conditions: [{ field: 'from', op: 'contains', value: '@proveedor.test' }],
    actions: [
      { kind: 'move', value: 'box-1' },
      { kind: 'label', value: 'lab-invoices' },
    ],
  },
  // Tested against the letter as it arrived, so the move above does not stop it.
  {
    id: 'r2',
    name: 'Destacar',
    enabled: true,
    conditions: [{ field: 'folder', op: 'is', value: 'inbox' }],
    actions: [{ kind: 'star' }, { kind: 'move', value: 'archive' }],
  },
];

describe('rules on arrival', () => {
  it('runs two matching rules in order on one arrival: the later move wins, the box pulse follows the result', async () => {
    const stored = mailboxWith([message('old')], { accounts: [account('acc-1')], boxes: [box], rules });
    const t = await started(stored);
    const fetched = { ...stored, messages: [message('new', { from: person('f@proveedor.test', 'F') }), ...stored.messages] };
    t.mail.getState().mergeFetched(fetched);
    const arrived = t.mail.getState().mailbox!.messages.find((m) => m.id === 'new')!;
    expect(arrived).toMatchObject({ folder: 'archive', labels: ['lab-invoices'], starred: true });
    expect(arrived.boxId).toBeUndefined();
    expect(t.mail.getState().boxPulse).toEqual({});
    expect(t.mail.getState().mailbox!.messages.find((m) => m.id === 'old')!.starred).toBe(false);
  });

  it('files an arrival into the box and records its pulse when only the first rule applies', async () => {
    const stored = mailboxWith([], { accounts: [account('acc-1')], boxes: [box], rules: [rules[0]] });
    const t = await started(stored);
    t.mail.getState().mergeFetched({ ...stored, messages: [message('new', { from: person('f@proveedor.test', 'F') })] });
    expect(t.mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'box', boxId: 'box-1' });
    expect(t.mail.getState().boxPulse).toEqual({ 'box-1': Date.now() });
  });
});

describe('importRules', () => {
  const parsed = parseRulesFile(JSON.stringify({ format: 'pelmora.rules', version: 1, rules: [rules[1]] }));
  if (!parsed.ok) throw new Error('fixture');
  it('counts nothing and changes nothing before a mailbox is loaded', () => {
    const t = testEnv(mailboxWith([]));
    expect(t.mail.getState().importRules(parsed.file)).toEqual({ added: 0, replaced: 0, replacedNames: [], labels: 0, boxes: 0, skipped: 0, dropped: 0 });
    expect(t.mail.getState().mailbox).toBeNull();
  });
  it('merges the file into the loaded mailbox', async () => {
    const t = await started(mailboxWith([], { accounts: [account('acc-1')] }));
    expect(t.mail.getState().importRules(parsed.file)).toMatchObject({ added: 1 });
    expect(t.mail.getState().mailbox!.rules.map((r) => r.id)).toEqual(['rule-rule-file']);
  });
});
