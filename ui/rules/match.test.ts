import { applyRules, applyRuleToMailbox, conditionMatches, ruleFingerprint } from './match';
import { findQuickRule, quickRule, quickRuleCondition, quickRuleId } from './quick';
import { mailboxWith, message, person } from '../model/testkit';
import type { Box, Rule, RuleCondition } from '../model/types';

const rule = (id: string, conditions: RuleCondition[], actions: Rule['actions'], enabled = true): Rule => ({ id, name: id, enabled, conditions, actions });

describe('conditionMatches', () => {
  const m = message('m', { subject: 'Hola Mundo', labels: ['lab-urgent'], from: person('ana@x.com', 'Ana') });
  it.each([
    [{ field: 'subject', op: 'is', value: 'Hola Mundo' }, true],
    [{ field: 'subject', op: 'is', value: ' Hola Mundo' }, false],
    [{ field: 'subject', op: 'is', value: 'hola mundo' }, false],
    [{ field: 'subject', op: 'equals', value: '  HOLA mundo ' }, true],
    [{ field: 'subject', op: 'contains', value: 'MUN' }, true],
    [{ field: 'from', op: 'contains', value: '' }, true],
    [{ field: 'from', op: 'equals', value: 'ana ana@x.com' }, true],
    [{ field: 'label', op: 'is', value: 'lab-urgent' }, true],
    [{ field: 'has-attachment', op: 'is', value: 'false' }, true],
    [{ field: 'newsletter', op: 'is', value: 'true' }, false],
    [{ field: 'folder', op: 'is', value: 'inbox' }, true],
  ] as [RuleCondition, boolean][])('%j → %s', (condition, expected) => {
    expect(conditionMatches(condition, m)).toBe(expected);
  });
});

describe('applyRules', () => {
  const now = new Date(2026, 4, 1, 9, 30);
  const box: Box = { id: 'box-1', name: 'B', tone: 'kraft', labelStyle: 'clasica', at: { x: 0, y: 0 }, seenAt: 'x' };

  it('tests conditions against the message as it arrived', () => {
    const mb = mailboxWith([], {
      rules: [
        rule('r1', [], [{ kind: 'move', value: 'archive' }]),
        rule(
          'r2',
          [{ field: 'folder', op: 'is', value: 'inbox' }],
          [
            { kind: 'label', value: 'x' },
            { kind: 'label', value: 'x' },
          ],
        ),
        rule('r3', [], [{ kind: 'star' }], false),
      ],
    });
    const out = applyRules(mb, message('m'), now);
    expect(out).toMatchObject({ folder: 'archive', labels: ['x'], starred: false });
  });

  it('returns the same record when nothing applies or changes', () => {
    const m = message('m', { unread: false });
    expect(applyRules(mailboxWith([], { rules: [rule('r', [], [{ kind: 'mark-read' }, { kind: 'mute' }])] }), m, now)).toBe(m);
  });

  it.each([
    ['a box', 'box-1', { folder: 'box', boxId: 'box-1' }],
    ['a folder', 'spam', { folder: 'spam', boxId: undefined }],
    ['nothing (archive)', undefined, { folder: 'archive', boxId: undefined }],
    ['an unknown target', 'box-gone', { folder: 'box', boxId: 'box-7' }],
  ])('moves to %s', (_n, value, expected) => {
    const mb = mailboxWith([], { boxes: [box], rules: [rule('r', [], [{ kind: 'move', value }])] });
    const out = applyRules(mb, message('m', { folder: 'box', boxId: 'box-7' }), now);
    expect({ folder: out.folder, boxId: out.boxId }).toEqual(expected);
  });

  it('snoozes to the same local time tomorrow and archives keeping the box', () => {
    const mb = mailboxWith([], { rules: [rule('r', [], [{ kind: 'snooze' }, { kind: 'stamp', value: 's' }])] });
    const out = applyRules(mb, message('m', { boxId: 'box-1', folder: 'box' }), now);
    expect(out.snoozedUntil).toBe(new Date(2026, 4, 2, 9, 30).toISOString());
    expect(out).toMatchObject({ folder: 'snoozed', boxId: 'box-1', stamps: ['s'] });
    const archived = applyRules(mailboxWith([], { rules: [rule('r', [], [{ kind: 'archive' }])] }), message('m', { boxId: 'box-1' }), now);
    expect(archived).toMatchObject({ folder: 'archive', boardLane: 'archived', boxId: 'box-1' });
  });
});

describe('applyRuleToMailbox', () => {
  it('skips drafts, collects previous versions and keeps the mailbox when nothing changes', () => {
    const draft = message('d', { folder: 'drafts' });
    const a = message('a');
    const read = message('r', { unread: false });
    const mb = mailboxWith([draft, a, read]);
    const markRead = rule('x', [], [{ kind: 'mark-read' }]);
    const { mailbox, previous } = applyRuleToMailbox(mb, markRead);
    expect(previous).toEqual([a]);
    expect(mailbox.messages[0]).toBe(draft);
    expect(mailbox.messages[1].unread).toBe(false);
    expect(mailbox.messages[2]).toBe(read);
    expect(applyRuleToMailbox(mailbox, markRead).mailbox).toBe(mailbox);
    expect(applyRuleToMailbox(mb, { ...markRead, enabled: false })).toEqual({ mailbox: mb, previous: [] });
  });

  it('fingerprints the rule-visible fields', () => {
    expect(ruleFingerprint(message('m'))).toBe('"inbox"|null|"pending"|[]|true|false|null|null');
  });
});

describe('quick rules', () => {
  it('builds conditions and ids', () => {
    expect(quickRuleCondition({ kind: 'domain', domain: 'x.com' })).toEqual({ field: 'from', op: 'contains', value: '@x.com' });
    expect(quickRuleId({ kind: 'sender', email: 'Ana.B@X.com' }, 'mute')).toBe('rule-mute-sender-ana-b-x-com');
    expect(quickRuleId({ kind: 'thread', threadId: '-Th 1-' }, 'notify')).toBe('rule-notify-thread--th-1-');
    expect(quickRuleId({ kind: 'sender', email: 'a'.repeat(80) }, 'mute')).toHaveLength('rule-mute-sender-'.length + 60);
  });

  it('numbers ids that slug alike for different targets, and finds each rule by its target', () => {
    const first = quickRule({ kind: 'sender', email: 'a.b@x.com' }, 'mute', 'A');
    const second = quickRule({ kind: 'sender', email: 'a-b@x.com' }, 'mute', 'B', [first]);
    expect(second.id).toBe(`${first.id}-2`);
    const third = quickRule({ kind: 'sender', email: 'a_b@x.com' }, 'mute', 'C', [first, second]);
    expect(third.id).toBe(`${first.id}-3`);
    expect(quickRule({ kind: 'sender', email: 'A.B@x.com' }, 'mute', 'A', [first]).id).toBe(first.id);
    const mb = { rules: [first, second] };
    expect(findQuickRule(mb, { kind: 'sender', email: 'a-b@x.com' }, 'mute')).toBe(second);
    expect(findQuickRule(mb, { kind: 'sender', email: 'A.B@X.COM' }, 'mute')).toBe(first);
    expect(findQuickRule(mb, { kind: 'sender', email: 'a.b@x.com' }, 'notify')).toBeUndefined();
  });
});
