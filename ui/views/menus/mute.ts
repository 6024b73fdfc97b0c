// The muted marks of the views come from the rules' own matcher, so a view and the notice
// policy never disagree on which mail is muted.
import type { Message, Rule } from '../../model/types';
import { matchingRuleWith } from '../../rules/match';
import type { MessageShape, RuleShape } from '../shapes';

export interface MuteState {
  mutedThread: boolean;
  mutedSender: boolean;
}

// The fields the matcher reads; the views' records carry all of them.
type Matchable = Pick<MessageShape, 'from' | 'subject' | 'folder' | 'attachments' | 'isNewsletter' | 'labels' | 'threadId'> & { to?: MessageShape['to'] };

const withConditionOn = (rules: readonly RuleShape[], field: string) => rules.filter((rule) => rule.conditions.some((c) => c.field === field));

/** Whether an enabled mute rule with a thread or sender condition matches the message. */
export function muteState(message: Matchable, rules: readonly RuleShape[]): MuteState {
  const readable = { ...message, to: message.to ?? [] } as unknown as Message;
  const muted = (field: string) => matchingRuleWith(withConditionOn(rules, field) as unknown as Rule[], readable, 'mute');
  return { mutedThread: muted('thread'), mutedSender: muted('from') };
}
