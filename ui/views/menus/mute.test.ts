import { message, person } from '../../model/testkit';
import type { Rule, RuleCondition } from '../../model/types';
import { muteState as policyMuteState } from '../../notices/policy';
import { muteState } from './mute';

const muteRule = (...conditions: RuleCondition[]): Rule => ({ id: 'r', name: 'r', enabled: true, conditions, actions: [{ kind: 'mute' }] });
const m = message('a', { from: person('ana@x.test', 'Ana'), threadId: 'TH-1', subject: 'Plan' });

describe('muteState of the views', () => {
  it.each([
    ['a sender "is" the name and address as the rules read them', [{ field: 'from', op: 'is', value: 'Ana ana@x.test' }], false, true],
    ['a sender that "equals" in another case', [{ field: 'from', op: 'equals', value: 'ANA ANA@X.TEST' }], false, true],
    ['a sender "is" in the old angle form does not match', [{ field: 'from', op: 'is', value: 'Ana <ana@x.test>' }], false, false],
    ['a thread "is" exactly', [{ field: 'thread', op: 'is', value: 'TH-1' }], true, false],
    [
      'a thread with a label condition',
      [
        { field: 'thread', op: 'is', value: 'TH-1' },
        { field: 'label', op: 'contains', value: 'work' },
      ],
      false,
      false,
    ],
    [
      'a sender with an attachment condition',
      [
        { field: 'from', op: 'contains', value: 'ana' },
        { field: 'has-attachment', op: 'is', value: 'false' },
      ],
      false,
      true,
    ],
  ] as const)('%s', (_, conditions, thread, sender) => {
    const rules = [muteRule(...(conditions as unknown as RuleCondition[]))];
    expect(muteState(m, rules)).toEqual({ mutedThread: thread, mutedSender: sender });
    const policy = policyMuteState(m, rules);
    expect({ mutedThread: policy.mutedThread, mutedSender: policy.mutedSender }).toEqual(muteState(m, rules));
  });
});
