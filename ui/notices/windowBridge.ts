// The page's calls to the two notice windows and their events. Outside the desktop shell
// each does nothing; every failure is swallowed, since a notice must never break the page.
import { invokeOk, invokeOrNull, isDesktop, onShellEvent } from '../bridge/bridge';

export type Payload = Record<string, unknown>;
type Unlisten = () => void;

const asPayload = (value: unknown): Payload | null => (value && typeof value === 'object' && !Array.isArray(value) ? (value as Payload) : null);

export const notifyShow = (payload: Payload): Promise<boolean> => invokeOk('notify_show', { payload });
export const notifyPending = async (): Promise<Payload | null> => asPayload(await invokeOrNull('notify_pending'));
export const notifyFit = (height: number): Promise<boolean> => invokeOk('notify_fit', { height: Math.max(80, Math.round(height)) });
export const notifyHide = (): Promise<boolean> => invokeOk('notify_hide');
export const notifyAction = (id: string, action: string): Promise<boolean> => invokeOk('notify_action', { id, action });
export const notifyClick = (id: string): Promise<boolean> => invokeOk('notify_click', { id });

export const eventNotifyShow = (payload: Payload): Promise<boolean> => invokeOk('event_notify_show', { payload });
export const eventNotifyPending = async (): Promise<Payload | null> => asPayload(await invokeOrNull('event_notify_pending'));
export const eventNotifyFit = (height: number): Promise<boolean> => invokeOk('event_notify_fit', { height: Math.max(120, Math.round(height)) });
export const eventNotifyHide = (): Promise<boolean> => invokeOk('event_notify_hide');
export const eventNotifyAction = (id: string, action: string): Promise<boolean> => invokeOk('event_notify_action', { id, action });

/** Listens to a shell event; the answer stops listening, also when it comes before the listener is in place. */
function listenTo<T>(event: string, handler: (payload: T) => void): Unlisten {
  if (!isDesktop()) return () => undefined;
  let stopped = false;
  let stop: Unlisten | null = null;
  void onShellEvent<T>(event, (payload) => {
    if (!stopped) handler(payload);
  })
    .then((unlisten) => {
      if (stopped) unlisten();
      else stop = unlisten;
    })
    .catch(() => undefined);
  return () => {
    stopped = true;
    stop?.();
  };
}

export const onNoticeShow = (handler: (payload: Payload) => void): Unlisten =>
  listenTo<unknown>('notice:show', (p) => {
    const payload = asPayload(p);
    if (payload) handler(payload);
  });
export const onEventNoticeShow = (handler: (payload: Payload) => void): Unlisten =>
  listenTo<unknown>('event-notice:show', (p) => {
    const payload = asPayload(p);
    if (payload) handler(payload);
  });
export const onNoticeOpen = (handler: (id: string) => void): Unlisten => listenTo<unknown>('notice:open', (p) => handler(typeof p === 'string' ? p : ''));
export const onNoticeAction = (handler: (action: { key: string; action: string }) => void): Unlisten =>
  listenTo<unknown>('notice:action', (p) => {
    const { key, action } = (asPayload(p) ?? {}) as { key?: unknown; action?: unknown };
    if (typeof key === 'string' && typeof action === 'string') handler({ key, action });
  });
