// Quick rules made from one message: mute, always notify or block remote
// content for a thread, a sender's domain or a sender.
import type { Rule, RuleActionKind, RuleCondition } from '../model/types';

export type QuickTarget = { kind: 'thread'; threadId: string } | { kind: 'domain'; domain: string } | { kind: 'sender'; email: string };

function targetValue(target: QuickTarget): string {
  if (target.kind === 'thread') return target.threadId;
  return target.kind === 'domain' ? target.domain : target.email;
}

export function quickRuleCondition(target: QuickTarget): RuleCondition {
  if (target.kind === 'thread') return { field: 'thread', op: 'is', value: target.threadId };
  if (target.kind === 'domain') return { field: 'from', op: 'contains', value: `@${target.domain}` };
  return { field: 'from', op: 'contains', value: target.email };
}

/** "rule-", the kind, the target kind and a slug that keeps leading and trailing dashes. */
export function quickRuleId(target: QuickTarget, kind: RuleActionKind): string {
  const slug = targetValue(target)
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .slice(0, 60);
  return `rule-${kind}-${target.kind}-${slug}`;
}

function sameCondition(a: RuleCondition, b: RuleCondition): boolean {
  return a.field === b.field && a.op === b.op && a.value.toLowerCase() === b.value.toLowerCase();
}

function holdsCondition(rule: Rule, condition: RuleCondition): boolean {
  return rule.conditions.some((c) => sameCondition(c, condition));
}

/**
 * The existing quick rule for a target and kind. A rule that only shares the
 * id but tests another target (two addresses that slug alike) is not it.
 */
export function findQuickRule(mailbox: { rules: readonly Rule[] }, target: QuickTarget, kind: RuleActionKind): Rule | undefined {
  const condition = quickRuleCondition(target);
  const base = quickRuleId(target, kind);
  return mailbox.rules.find(
    (rule) => holdsCondition(rule, condition) && (rule.id === base || rule.id.startsWith(`${base}-`) || rule.actions.some((action) => action.kind === kind)),
  );
}

/**
 * A quick rule. Given the existing rules, an id already held by a rule for
 * another target gets "-2", "-3"… so neither replaces the other.
 */
export function quickRule(target: QuickTarget, kind: RuleActionKind, name: string, existing: readonly Rule[] = []): Rule {
  const condition = quickRuleCondition(target);
  const base = quickRuleId(target, kind);
  let id = base;
  for (let n = 2; ; n++) {
    const holder = existing.find((rule) => rule.id === id);
    if (!holder || holdsCondition(holder, condition)) break;
    id = `${base}-${n}`;
  }
  return { id, name, enabled: true, conditions: [condition], actions: [{ kind }] };
}

export function blockRemoteRule(target: QuickTarget, name: string, existing: readonly Rule[] = []): Rule {
  return quickRule(target, 'block-remote', name, existing);
}

export function findBlockRemoteRule(mailbox: { rules: readonly Rule[] }, target: QuickTarget): Rule | undefined {
  return findQuickRule(mailbox, target, 'block-remote');
}
