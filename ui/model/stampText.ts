// What the screens say about stamps: a stamp's shown name, its condition in one
// line, and the ready conditions offered from one message.
import { builtinMotifs } from './catalog';
import type { Message, Motif, RuleCondition, Stamp } from './types';

type Translate = (key: string) => string;

/**
 * Where a stamp's shown name comes from: a dictionary key (built-in motifs) or a text of its
 * own. Lists that translate later (menus) take this; the rest take `stampDisplayName`.
 */
export function stampNameSource(
  stamp: Pick<Stamp, 'name' | 'motif' | 'builtin'>,
  motifs: readonly Pick<Motif, 'id' | 'name'>[] = [],
): { key: string } | { text: string } {
  if (!stamp.builtin && stamp.name) return { text: stamp.name };
  if (builtinMotifs.some((m) => m.id === stamp.motif)) return { key: `stamp.motif.${stamp.motif}` };
  return { text: motifs.find((m) => m.id === stamp.motif)?.name ?? stamp.motif };
}

export function stampDisplayName(stamp: Stamp, t: Translate, motifs: readonly Motif[] = []): string {
  const source = stampNameSource(stamp, motifs);
  return 'key' in source ? t(source.key) : source.text;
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
