// Which new messages deserve a notice, and whether it shows now, waits or is dropped.
import type { Message, Rule, Settings } from '../model/types';
import { matchingRuleWith } from '../rules/match';

export type PresenceState = 'accepts' | 'quiet' | 'busy' | 'fullscreen' | 'presentation' | 'unknown' | string;

export interface Presence {
  state: PresenceState;
  app: string | null;
  source: string;
}

export const unknownPresence: Presence = Object.freeze({ state: 'unknown', app: null, source: 'web' });

export type DeliveryReason = 'arrived' | 'fullscreen' | 'focus' | 'muted' | 'dnd' | 'not-an-arrival' | 'master-off';

export interface DeliveryDecision {
  deliver: 'deliver' | 'queue' | 'drop';
  reason: DeliveryReason;
}

export interface DecisionInput {
  message: Message;
  settings: Settings;
  rules: readonly Rule[];
  presence: Presence;
  windowFocused: boolean;
}

type PolicySettings = Pick<Settings, 'notifyArrivals' | 'doNotDisturb'>;

export function muteState(message: Message, rules: readonly Rule[]) {
  const on = (field: string) => rules.filter((rule) => rule.conditions.some((c) => c.field === field));
  return {
    mutedThread: matchingRuleWith(on('thread'), message, 'mute'),
    mutedSender: matchingRuleWith(on('from'), message, 'mute'),
    vip: matchingRuleWith(rules, message, 'notify'),
  };
}

const unreadInInbox = (m: Message) => m.folder === 'inbox' && m.unread && !m.boxId;

function isArrival(message: Message, settings: PolicySettings, rules: readonly Rule[]): boolean {
  if (!unreadInInbox(message) || matchingRuleWith(rules, message, 'mute')) return false;
  // A rule that notifies makes its sender one who passes do-not-disturb.
  return !settings.doNotDisturb || matchingRuleWith(rules, message, 'notify');
}

export function arrivalsToAnnounce(messages: readonly Message[], settings: PolicySettings, rules: readonly Rule[]): Message[] {
  if (!settings.notifyArrivals) return [];
  return messages.filter((message) => isArrival(message, settings, rules));
}

const quietStates = new Set(['fullscreen', 'busy', 'presentation']);

export function arrivalDecision({ message, settings, rules, presence, windowFocused }: DecisionInput): DeliveryDecision {
  if (!settings.notifyArrivals) return { deliver: 'drop', reason: 'master-off' };
  if (!isArrival(message, settings, rules)) {
    const muted = muteState(message, rules);
    if (muted.mutedThread || muted.mutedSender) return { deliver: 'drop', reason: 'muted' };
    if (settings.doNotDisturb && unreadInInbox(message)) return { deliver: 'drop', reason: 'dnd' };
    return { deliver: 'drop', reason: 'not-an-arrival' };
  }
  if (windowFocused) return { deliver: 'drop', reason: 'focus' };
  if (settings.notifyQuietFullscreen && quietStates.has(presence.state)) return { deliver: 'queue', reason: 'fullscreen' };
  return { deliver: 'deliver', reason: 'arrived' };
}

/** A message back from a snooze is announced even while the user looks at the window. */
export function returningDecision(input: Omit<DecisionInput, 'windowFocused'>): DeliveryDecision {
  return arrivalDecision({ ...input, windowFocused: false });
}
