// The rule core: the one condition test, running rules over a message, and
// running one rule over the whole mailbox.
import type { Folder, Mailbox, Message, Rule, RuleAction, RuleCondition, RuleField } from '../model/types';

export const ruleFields: readonly RuleField[] = ['from', 'subject', 'to', 'folder', 'has-attachment', 'newsletter', 'label', 'thread'];
export const ruleOps = ['contains', 'equals', 'is'] as const;
export const ruleActionKinds = ['move', 'label', 'mark-read', 'star', 'archive', 'snooze', 'stamp', 'mute', 'notify', 'block-remote', 'allow-remote'] as const;
export const moveFolders = ['inbox', 'archive', 'trash', 'spam', 'snoozed'] as const;

// Folders a "move" may name; "box" needs a box id, so it is not among them.
const folderTargets: ReadonlySet<string> = new Set<Folder>(['inbox', 'archive', 'trash', 'spam', 'sent', 'drafts', 'outbox', 'snoozed']);

export function ruleFieldValue(message: Message, field: RuleField): string {
  switch (field) {
    case 'from':
      return `${message.from.name} ${message.from.email}`;
    case 'subject':
      return message.subject;
    case 'to':
      return message.to.map((person) => person.email).join(' ');
    case 'folder':
      return message.folder;
    case 'has-attachment':
      return message.attachments.length > 0 ? 'true' : 'false';
    case 'newsletter':
      return message.isNewsletter ? 'true' : 'false';
    case 'label':
      return message.labels.join(' ');
    case 'thread':
      return message.threadId;
    default:
      return '';
  }
}

export function conditionMatches(condition: RuleCondition, message: Message): boolean {
  const text = ruleFieldValue(message, condition.field);
  if (condition.op === 'is') return text === condition.value;
  const value = (condition.value ?? '').trim().toLowerCase();
  const folded = text.toLowerCase();
  if (condition.op === 'contains') return folded.includes(value);
  if (condition.op === 'equals') return folded === value;
  return false;
}

export function ruleMatches(rule: Rule, message: Message): boolean {
  return rule.enabled && rule.conditions.every((condition) => conditionMatches(condition, message));
}

/** Whether some enabled rule with an action of that kind matches the message. */
export function matchingRuleWith(rules: readonly Rule[], message: Message, kind: RuleAction['kind']): boolean {
  return rules.some((rule) => rule.actions.some((action) => action.kind === kind) && ruleMatches(rule, message));
}

function tomorrowSameTime(now: Date): string {
  const next = new Date(now.getTime());
  next.setDate(next.getDate() + 1);
  return next.toISOString();
}

function withoutKey<T extends object, K extends keyof T>(record: T, key: K): T {
  if (!(key in record)) return record;
  const copy = { ...record };
  delete copy[key];
  return copy;
}

function applyAction(message: Message, action: RuleAction, boxIds: ReadonlySet<string>, now: Date): Message {
  switch (action.kind) {
    case 'move': {
      const target = action.value || 'archive';
      if (boxIds.has(target)) {
        return message.folder === 'box' && message.boxId === target ? message : { ...message, folder: 'box', boxId: target };
      }
      // An unknown target (a box dismantled since) leaves the mail where it is,
      // so it never lands in a folder no view shows.
      if (!folderTargets.has(target)) return message;
      if (message.folder === target && !('boxId' in message)) return message;
      return withoutKey({ ...message, folder: target as Folder }, 'boxId');
    }
    case 'label':
      return !action.value || message.labels.includes(action.value) ? message : { ...message, labels: [...message.labels, action.value] };
    case 'mark-read':
      return message.unread ? { ...message, unread: false } : message;
    case 'star':
      return message.starred ? message : { ...message, starred: true };
    case 'archive':
      return message.folder === 'archive' && message.boardLane === 'archived' ? message : { ...message, folder: 'archive', boardLane: 'archived' };
    case 'snooze':
      return { ...message, snoozedUntil: tomorrowSameTime(now), folder: 'snoozed' };
    case 'stamp': {
      const stamps = message.stamps ?? [];
      return !action.value || stamps.includes(action.value) ? message : { ...message, stamps: [...stamps, action.value] };
    }
    default:
      return message;
  }
}

/**
 * The message after every enabled rule whose conditions match it as it came
 * in; later rules work on the result of earlier ones. The same record when
 * nothing changed.
 */
export function applyRules(mailbox: Pick<Mailbox, 'rules' | 'boxes'>, message: Message, now: Date = new Date()): Message {
  const boxIds = new Set((mailbox.boxes ?? []).map((box) => box.id));
  let result = message;
  for (const rule of mailbox.rules) {
    if (!ruleMatches(rule, message)) continue;
    for (const action of rule.actions) result = applyAction(result, action, boxIds, now);
  }
  return result;
}

export function ruleFingerprint(message: Message): string {
  return [message.folder, message.boxId, message.boardLane, message.labels, message.unread, message.starred, message.snoozedUntil, message.stamps]
    .map((value) => JSON.stringify(value ?? null))
    .join('|');
}

/** One rule over the existing mail (drafts aside); `previous` holds what it changed. */
export function applyRuleToMailbox<M extends Mailbox>(mailbox: M, rule: Rule, now: Date = new Date()): { mailbox: M; previous: Message[] } {
  if (!rule.enabled) return { mailbox, previous: [] };
  const alone = { rules: [rule], boxes: mailbox.boxes };
  const previous: Message[] = [];
  const messages = mailbox.messages.map((message) => {
    if (message.folder === 'drafts') return message;
    const result = applyRules(alone, message, now);
    if (result === message || ruleFingerprint(result) === ruleFingerprint(message)) return message;
    previous.push(message);
    return result;
  });
  return previous.length ? { mailbox: { ...mailbox, messages }, previous } : { mailbox, previous };
}
