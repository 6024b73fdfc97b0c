// When a letter's remote content is let through, what its banner says, and the
// quick rules that block it for a sender or a domain, or always allow a sender.
import type { Message, Rule } from '../../model/types';
import { matchingRuleWith } from '../../rules/match';
import { blockRemoteRule, findBlockRemoteRule, findQuickRule, quickRule, type QuickTarget } from '../../rules/quick';

/** The reader's choice for one open letter: none yet, show, or hide. */
export type RemoteChoice = 'show' | 'hide' | null;

/** Some enabled rule with a "block-remote" action matches the message. */
export function remoteBlockedByRule(message: Message, rules: readonly Rule[]): boolean {
  return matchingRuleWith(rules, message, 'block-remote');
}

export function remoteAllowedByRule(message: Message, rules: readonly Rule[]): boolean {
  return matchingRuleWith(rules, message, 'allow-remote');
}

/**
 * Remote content shows when the reader asked for it, or a rule allows it and the
 * reader did not hide it; a blocking rule wins over both.
 */
export function allowRemoteFor(message: Message, rules: readonly Rule[], choice: RemoteChoice): boolean {
  if (remoteBlockedByRule(message, rules)) return false;
  return choice === 'show' || (choice !== 'hide' && remoteAllowedByRule(message, rules));
}

/** The sender's domain: after the first "@", trimmed and in lower case; "" when there is none. */
export function senderDomain(email: string): string {
  const at = email.indexOf('@');
  return at < 0
    ? ''
    : email
        .slice(at + 1)
        .trim()
        .toLowerCase();
}

export type BannerState = 'listed' | 'allowed' | 'blocked';
export type BannerButton = 'show' | 'hide' | 'block-sender' | 'block-domain' | 'unblock-sender' | 'unblock-domain' | 'allow-sender' | 'unallow-sender';

export interface RemoteBanner {
  state: BannerState;
  domain: string;
  buttons: BannerButton[];
}

export const senderTarget = (message: Message): QuickTarget => ({ kind: 'sender', email: message.from.email });
export const domainTarget = (domain: string): QuickTarget => ({ kind: 'domain', domain });

/** The banner over a letter's body, or null when it has none. */
export function remoteBanner(message: Message, rules: readonly Rule[], choice: RemoteChoice): RemoteBanner | null {
  if (!message.html) return null;
  const listed = remoteBlockedByRule(message, rules);
  const showing = allowRemoteFor(message, rules, choice);
  if (!(message.trackingBlocked > 0) && !showing) return null;
  const domain = senderDomain(message.from.email);
  const buttons: BannerButton[] = [];
  if (listed) {
    if (findBlockRemoteRule({ rules }, senderTarget(message))) buttons.push('unblock-sender');
    if (domain && findBlockRemoteRule({ rules }, domainTarget(domain))) buttons.push('unblock-domain');
    return { state: 'listed', domain, buttons };
  }
  buttons.push(showing ? 'hide' : 'show');
  buttons.push(findQuickRule({ rules }, senderTarget(message), 'allow-remote') ? 'unallow-sender' : 'allow-sender');
  buttons.push('block-sender');
  if (domain) buttons.push('block-domain');
  return { state: showing ? 'allowed' : 'blocked', domain, buttons };
}

const whoOf = (message: Message, target: QuickTarget) => (target.kind === 'domain' ? target.domain : message.from.name.trim() || message.from.email);

/** The quick rule that blocks remote content of the target, named "Bloqueado · …". */
export function blockRule(message: Message, target: QuickTarget, ruleName: string, rules: readonly Rule[]): Rule {
  return blockRemoteRule(target, `${ruleName} · ${whoOf(message, target)}`, rules);
}

/** The quick rule that always shows the sender's remote content. */
export function allowRule(message: Message, ruleName: string, rules: readonly Rule[]): Rule {
  const target = senderTarget(message);
  return quickRule(target, 'allow-remote', `${ruleName} · ${whoOf(message, target)}`, rules);
}

/** The rule to delete to unblock the target, if there is one. */
export function unblockRule(target: QuickTarget, rules: readonly Rule[]): Rule | undefined {
  return findBlockRemoteRule({ rules }, target);
}

/** The rule to delete so the sender is no longer always shown, if there is one. */
export function unallowRule(message: Message, rules: readonly Rule[]): Rule | undefined {
  return findQuickRule({ rules }, senderTarget(message), 'allow-remote');
}
