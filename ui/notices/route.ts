// Where a notice goes: the notice window, a system notification, or the in-app stack.
import { invokeOk, isDesktop, showSystemNotification, type NotificationOutcome } from '../bridge/bridge';
import type { Message, Rule, Settings } from '../model/types';
import { buildNoticePayload, languageOfSettings, messageNotice, systemNoticeOf, type Notice } from './notice';
import { noticeStore as defaultStack, type NoticeStack } from './noticeStore';
import { arrivalDecision, arrivalsToAnnounce, returningDecision, unknownPresence, type DecisionInput, type DeliveryDecision, type Presence } from './policy';
import { cachedPresence, refreshPresence } from './presence';
import { quietQueue as defaultQueue, type QuietQueue } from './quietQueue';

export type RouteAnswer = 'desktop' | 'failed' | 'app';

/** The services routing reaches; tests pass their own. */
export interface NoticeServices {
  desktop(): boolean;
  notifyShow(payload: Record<string, unknown>): Promise<boolean>;
  showSystem(notice: { id: string; title: string; body: string }): Promise<NotificationOutcome>;
  presence(): Presence | null;
  refreshPresence(): void;
  windowFocused(): boolean;
  stack: { push: NoticeStack['push'] };
  queue: Pick<QuietQueue, 'add'>;
  now(): number;
}

export function isWindowFocused(): boolean {
  return typeof document !== 'undefined' && document.visibilityState === 'visible' && document.hasFocus();
}

export const shellNoticeServices: NoticeServices = {
  desktop: isDesktop,
  notifyShow: (payload) => invokeOk('notify_show', { payload }),
  showSystem: showSystemNotification,
  presence: () => cachedPresence(),
  refreshPresence: () => void refreshPresence(),
  windowFocused: isWindowFocused,
  stack: { push: (notice, limit) => defaultStack.getState().push(notice, limit) },
  queue: defaultQueue,
  now: () => Date.now(),
};

export async function routeNotice(notice: Notice, settings: Settings, services: NoticeServices = shellNoticeServices): Promise<RouteAnswer> {
  if (!services.desktop()) return 'app';
  const text = systemNoticeOf(notice, settings);
  const id = notice.content.messageId ?? `summary-${services.now()}`;
  const system = async (): Promise<RouteAnswer> =>
    (await services.showSystem({ id, ...text }).catch(() => 'unsupported' as const)) === 'sent' ? 'desktop' : 'failed';
  if (notice.notice.style === 'system') return system();
  const payload = buildNoticePayload(notice, languageOfSettings(settings));
  if (payload && (await services.notifyShow(payload).catch(() => false))) return 'desktop';
  return system();
}

export function deliverArrivalNotice(message: Message, settings: Settings, returning: boolean, services: NoticeServices = shellNoticeServices): void {
  const notice = messageNotice(message, settings, returning);
  void routeNotice(notice, settings, services).then((answer) => {
    if (answer !== 'desktop') services.stack.push(notice, notice.notice.stack);
  });
}

type Decide = (input: DecisionInput) => DeliveryDecision;

export function routeArrivals(
  messages: readonly Message[],
  settings: Settings,
  rules: readonly Rule[],
  decide: Decide,
  returning: boolean,
  services: NoticeServices = shellNoticeServices,
): void {
  if (!messages.length) return;
  const presence = services.presence() ?? unknownPresence;
  const windowFocused = services.windowFocused();
  for (const message of messages) {
    const decision = decide({ message, settings, rules, presence, windowFocused });
    if (decision.deliver === 'queue') services.queue.add(message, services.now());
    else if (decision.deliver === 'deliver') deliverArrivalNotice(message, settings, returning, services);
  }
  services.refreshPresence();
}

export function announceArrivals(messages: readonly Message[], settings: Settings, rules: readonly Rule[], services?: NoticeServices): void {
  routeArrivals(arrivalsToAnnounce(messages, settings, rules), settings, rules, arrivalDecision, false, services);
}

export function announceReturning(messages: readonly Message[], settings: Settings, rules: readonly Rule[], services?: NoticeServices): void {
  routeArrivals(arrivalsToAnnounce(messages, settings, rules), settings, rules, returningDecision, true, services);
}
