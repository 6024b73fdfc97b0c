import type { MessageShape, RuleShape } from '../shapes';

type Condition = RuleShape['conditions'][number];
type MutedMessage = Pick<MessageShape, 'threadId' | 'from' | 'folder' | 'subject'>;

function fieldText(message: MutedMessage, field: string): string | null {
  if (field === 'thread') return message.threadId;
  if (field === 'from') return `${message.from.name} <${message.from.email}>`;
  if (field === 'folder') return message.folder;
  if (field === 'subject') return message.subject;
  return null;
}

// The rules' own condition test: "is" compares exactly, the others lower-case.
function holds(c: Condition, message: MutedMessage): boolean {
  const text = fieldText(message, c.field);
  if (text == null) return false;
  if (c.op === 'is') return text === c.value;
  const value = c.value.trim().toLowerCase();
  const lower = text.toLowerCase();
  return c.op === 'equals' ? lower === value : lower.includes(value);
}

export interface MuteState {
  mutedThread: boolean;
  mutedSender: boolean;
}

/** Whether an enabled mute rule with a thread or sender condition matches the message. */
export function muteState(message: MutedMessage, rules: readonly RuleShape[]): MuteState {
  let mutedThread = false;
  let mutedSender = false;
  for (const rule of rules) {
    if (!rule.enabled || !rule.actions.some((a) => a.kind === 'mute')) continue;
    if (!rule.conditions.every((c) => holds(c, message))) continue;
    if (rule.conditions.some((c) => c.field === 'thread')) mutedThread = true;
    if (rule.conditions.some((c) => c.field === 'from')) mutedSender = true;
  }
  return { mutedThread, mutedSender };
}
