// Where a notice goes: the notice window, a system notification, or the in-app stack.
import { isDesktop, showSystemNotification, type NotificationOutcome } from '../bridge/bridge';
import type { Message, Rule, Settings } from '../model/types';
import { buildEventNoticePayload, buildNoticePayload, languageOfSettings, messageNotice, systemNoticeOf, type Notice } from './notice';
import { noticeStore as defaultStack, type NoticeStack } from './noticeStore';
import { arrivalDecision, arrivalsToAnnounce, returningDecision, unknownPresence, type DecisionInput, type DeliveryDecision, type Presence } from './policy';
import { cachedPresence, refreshPresence } from './presence';
import { eventNotifyShow, notifyShow } from './windowBridge';
import { quietQueue as defaultQueue, type QuietQueue } from './quietQueue';

export type RouteAnswer = 'desktop' | 'failed' | 'app';

/** The services routing reaches; tests pass their own. */
export interface NoticeServices {
  desktop(): boolean;
  notifyShow(payload: Record<string, unknown>): Promise<boolean>;
  eventNotifyShow(payload: Record<string, unknown>): Promise<boolean>;
  /** Whether the desktop session is locked (or the desktop asks for quiet) right now. */
  sessionLocked(): Promise<boolean>;
  showSystem(notice: { id: string; title: string; body: string }): Promise<NotificationOutcome>;
  /** The last reading while it is fresh, else null. */
  presence(): Presence | null;
  /** Reads the presence now (one shell call) and keeps it as the last reading. */
  readPresence(): Promise<Presence>;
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
  notifyShow,
  eventNotifyShow,
  sessionLocked: () => refreshPresence().then((presence) => presence.state === 'quiet'),
  showSystem: showSystemNotification,
  presence: () => cachedPresence(),
  readPresence: () => refreshPresence(),
  windowFocused: isWindowFocused,
  stack: { push: (notice, limit) => defaultStack.getState().push(notice, limit) },
  queue: defaultQueue,
  now: () => Date.now(),
};

export async function routeNotice(notice: Notice, settings: Settings, services: NoticeServices = shellNoticeServices): Promise<RouteAnswer> {
  if (!services.desktop()) return 'app';
  const { content } = notice;
  const text = systemNoticeOf(notice, settings);
  const id =
    content.kind === 'event' ? (content.reminderKey ?? content.eventId ?? `event-${services.now()}`) : (content.messageId ?? `summary-${services.now()}`);
  const system = async (): Promise<RouteAnswer> =>
    (await services.showSystem({ id, ...text }).catch(() => 'unsupported' as const)) === 'sent' ? 'desktop' : 'failed';
  // The own windows float above everything, the lock screen included; the system knows what may show there.
  if (await services.sessionLocked().catch(() => false)) return system();
  if (content.kind === 'event') {
    const ownWindow = settings.calendarUseNotifyStyle !== false && (settings.calendarNotifySurface ?? 'window') === 'window';
    const payload = ownWindow ? buildEventNoticePayload(content, settings, notice.notice.duration, notice.notice.sound) : null;
    if (payload && (await services.eventNotifyShow(payload).catch(() => false))) return 'desktop';
    return system();
  }
  if (notice.notice.style === 'system') return system();
  const payload = buildNoticePayload(notice, languageOfSettings(settings));
  if (payload && (await services.notifyShow(payload).catch(() => false))) return 'desktop';
  return system();
}

/** Routes a notice and puts it on the in-app stack when nothing outside the page showed it. */
export function routeOrStack(notice: Notice, settings: Settings, limit: number, services: NoticeServices = shellNoticeServices): Promise<RouteAnswer> {
  return routeNotice(notice, settings, services).then((answer) => {
    if (answer !== 'desktop') services.stack.push(notice, limit);
    return answer;
  });
}

export function deliverArrivalNotice(message: Message, settings: Settings, returning: boolean, services: NoticeServices = shellNoticeServices): void {
  const notice = messageNotice(message, settings, returning);
  void routeOrStack(notice, settings, notice.notice.stack, services);
}

type Decide = (input: DecisionInput) => DeliveryDecision;

/** Only the quiet-in-full-screen rule looks at the presence, and only for announced arrivals. */
const presenceDecides = (settings: Settings) => settings.notifyArrivals && settings.notifyQuietFullscreen;

/**
 * Decides each arrival and delivers or holds it. Nothing keeps the presence fresh in the
 * background: when the rule needs it and the last reading is stale, it is read before deciding.
 */
export async function routeArrivals(
  messages: readonly Message[],
  settings: Settings,
  rules: readonly Rule[],
  decide: Decide,
  returning: boolean,
  services: NoticeServices = shellNoticeServices,
): Promise<void> {
  if (!messages.length) return;
  const cached = services.presence();
  const presence = cached ?? (presenceDecides(settings) ? await services.readPresence().catch(() => unknownPresence) : unknownPresence);
  const windowFocused = services.windowFocused();
  for (const message of messages) {
    const decision = decide({ message, settings, rules, presence, windowFocused });
    if (decision.deliver === 'queue') services.queue.add(message, services.now());
    else if (decision.deliver === 'deliver') deliverArrivalNotice(message, settings, returning, services);
  }
}

export function announceArrivals(messages: readonly Message[], settings: Settings, rules: readonly Rule[], services?: NoticeServices): Promise<void> {
  return routeArrivals(arrivalsToAnnounce(messages, settings, rules), settings, rules, arrivalDecision, false, services);
}

export function announceReturning(messages: readonly Message[], settings: Settings, rules: readonly Rule[], services?: NoticeServices): Promise<void> {
  return routeArrivals(arrivalsToAnnounce(messages, settings, rules), settings, rules, returningDecision, true, services);
}
