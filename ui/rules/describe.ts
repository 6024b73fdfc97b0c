// How a rule reads on the rules page: one chip per condition and per action.
import type { Mailbox, Rule, RuleAction, RuleCondition, Stamp } from '../model/types';
import { labelDisplayName } from '../model/labelText';

type Translate = (key: string, values?: Record<string, string | number>) => string;
type Names = Pick<Mailbox, 'labels' | 'stamps' | 'boxes'>;

export function conditionChip(condition: RuleCondition, names: Names, t: Translate): string {
  const label = condition.field === 'label' ? names.labels.find((l) => l.id === condition.value) : undefined;
  const value = label ? labelDisplayName(label, t) : condition.value;
  return `${t(`condition.field.${condition.field}`)} ${t(`condition.op.${condition.op}`)} “${value}”`;
}

function targetName(action: RuleAction, names: Names, t: Translate): string {
  const value = action.value ?? '';
  const label = action.kind === 'label' ? names.labels.find((l) => l.id === value) : undefined;
  const named =
    action.kind === 'label'
      ? label && labelDisplayName(label, t)
      : action.kind === 'stamp'
        ? names.stamps.find((s: Stamp) => s.id === value)?.name
        : action.kind === 'move'
          ? (names.boxes ?? []).find((b) => b.id === value)?.name
          : undefined;
  return named ?? value;
}

export function actionChip(action: RuleAction, names: Names, t: Translate): string {
  const kind = t(`rules.action.${action.kind}`);
  if (!action.value || action.kind === 'archive' || action.kind === 'mark-read') return kind;
  return `${kind} · ${targetName(action, names, t)}`;
}

export function ruleChips(rule: Rule, names: Names, t: Translate): { conditions: string[]; actions: string[] } {
  return { conditions: rule.conditions.map((c) => conditionChip(c, names, t)), actions: rule.actions.map((a) => actionChip(a, names, t)) };
}
