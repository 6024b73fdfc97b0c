// What the screens say about stamps: a stamp's shown name, its condition in one
// line, and the ready conditions offered from one message.
import { builtinMotifs } from './catalog';
import type { Message, Motif, RuleCondition, Stamp } from './types';

type Translate = (key: string) => string;

export function motifName(id: string, t: Translate, motifs: readonly Motif[] = []): string {
  if (builtinMotifs.some((m) => m.id === id)) return t(`stamp.motif.${id}`);
  return motifs.find((m) => m.id === id)?.name ?? id;
}

export function stampDisplayName(stamp: Stamp, t: Translate, motifs: readonly Motif[] = []): string {
  return stamp.builtin || !stamp.name ? motifName(stamp.motif, t, motifs) : stamp.name;
}

export function stampConditionText(condition: RuleCondition | undefined, t: Translate): string {
  if (!condition) return t('settings.stampNoCondition');
  const field = t(`condition.field.${condition.field}`);
  if (condition.field === 'has-attachment' || condition.field === 'newsletter') return condition.value === 'true' ? field : `${field}: ${condition.value}`;
  const op = t(`condition.op.${condition.op}`);
  if (condition.field === 'folder') return `${field} ${op} ${t(`folders.${condition.value}`)}`;
  return `${field} ${op} ${condition.value}`;
}

export type StampCriterion = { id: 'email' | 'name' | 'subject' | 'newsletter'; condition: RuleCondition };

export function stampCriteria(message: Message): StampCriterion[] {
  return [
    { id: 'email', condition: { field: 'from', op: 'contains', value: message.from.email } },
    { id: 'name', condition: { field: 'from', op: 'contains', value: message.from.name } },
    { id: 'subject', condition: { field: 'subject', op: 'contains', value: message.subject.replace(/^(re|rv|fwd?):\s*/i, '') } },
    { id: 'newsletter', condition: { field: 'newsletter', op: 'is', value: 'true' } },
  ];
}
