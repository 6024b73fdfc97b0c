// The block list: who the "block-remote" rules keep from loading remote content.
import type { Rule } from '../model/types';

export interface BlockTarget {
  ruleId: string;
  kind: 'address' | 'domain' | 'other';
  value: string;
  enabled: boolean;
}

export function blockListTargets(rules: readonly Rule[]): BlockTarget[] {
  return rules
    .filter((rule) => rule.actions.some((a) => a.kind === 'block-remote'))
    .flatMap((rule): BlockTarget[] => {
      const froms = rule.conditions.filter((c) => c.field === 'from');
      if (!froms.length) return [{ ruleId: rule.id, kind: 'other', value: rule.name, enabled: rule.enabled }];
      return froms.map((c): BlockTarget => {
        const value = c.value.trim();
        return { ruleId: rule.id, kind: value.startsWith('@') ? 'domain' : 'address', value, enabled: rule.enabled };
      });
    });
}

export function blockListCounts(targets: readonly BlockTarget[]): { addresses: number; domains: number } {
  return { addresses: targets.filter((t) => t.kind === 'address').length, domains: targets.filter((t) => t.kind === 'domain').length };
}
