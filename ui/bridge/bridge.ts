// The page's generic layer over the desktop shell: whether we run inside it,
// the three ways to call a command, the opener, system notifications, bytes
// and the browser fallbacks.
import { shellWindow } from './globals';
// The call module is small and every start needs it at once: part of the page, not fetched.
import * as ipc from './ipc';

type Args = Record<string, unknown>;
type EventsModule = typeof import('./events');

/** Inside the desktop shell; asked afresh on every call. */
export function isDesktop(): boolean {
  return typeof window !== 'undefined' && !!shellWindow()?.__PELMORA__;
}

// The event interface is loaded on first use and kept.
let eventsModule: Promise<EventsModule> | null = null;

function loadEvents(): Promise<EventsModule> {
  eventsModule ??= import('./events').catch((error) => {
    eventsModule = null;
    throw error;
  });
  return eventsModule;
}

async function call(command: string, args?: Args): Promise<unknown> {
  return ipc.invoke(command, args ?? {});
}

/** The reply, or null outside the shell and on any failure. */
export async function invokeOrNull<T = unknown>(command: string, args?: Args): Promise<T | null> {
  if (!isDesktop()) return null;
  try {
    return (await call(command, args)) as T;
  } catch {
    return null;
  }
}

/** The reply, or null outside the shell; a failure rejects with the shell's text unchanged. */
export async function invokeStrict<T = unknown>(command: string, args?: Args): Promise<T | null> {
  if (!isDesktop()) return null;
  return (await call(command, args)) as T;
}

/** Whether the call succeeded, whatever it answered. */
export async function invokeOk(command: string, args?: Args): Promise<boolean> {
  if (!isDesktop()) return false;
  try {
    await call(command, args);
    return true;
  } catch {
    return false;
  }
}

/** Listens to a shell event; a no-op outside the shell. */
export async function onShellEvent<T = unknown>(event: string, handler: (payload: T, source: string) => void): Promise<() => void> {
  if (!isDesktop()) return () => {};
  const { listen } = await loadEvents();
  return listen<T>(event, (e) => handler(e.payload, e.source));
}

/** Sends an event to every window, or to the one labelled `target`. */
// Opener.
export async function openExternalUrl(url: string): Promise<boolean> {
  if (!url.startsWith('http://') && !url.startsWith('https://')) return false;
  if (!isDesktop()) {
    window.open(url, '_blank', 'noopener,noreferrer');
    return true;
  }
  return invokeOk('opener:open_url', { url });
}

export async function openFolder(path: string): Promise<boolean> {
  return isDesktop() ? invokeOk('opener:open_path', { path }) : false;
}

export async function revealInFolder(path: string): Promise<boolean> {
  return isDesktop() ? invokeOk('opener:reveal_item', { path }) : false;
}

// System notifications.
let clickHandler: ((noticeId: string) => void) | null = null;
const noticeIds = new Map<number, string>();
let actionListenerAsked = false;

export function setNotificationClickHandler(handler: ((noticeId: string) => void) | null): void {
  clickHandler = handler;
}

/** h = h * 31 + unit, signed 32-bit, sign bit cleared; 1 instead of 0. */
export function noticeNumericId(id: string): number {
  let h = 0;
  for (let i = 0; i < id.length; i++) h = (Math.imul(h, 31) + id.charCodeAt(i)) | 0;
  const positive = h & 0x7fffffff;
  return positive === 0 ? 1 : positive;
}

function browserNotifications(): typeof Notification | null {
  return typeof Notification === 'undefined' ? null : Notification;
}

export async function ensureNotificationPermission(): Promise<boolean> {
  if (isDesktop()) {
    try {
      if (await invokeStrict<boolean>('notification:is_permission_granted')) return true;
      return (await invokeStrict<string>('notification:request_permission')) === 'granted';
    } catch {
      return false;
    }
  }
  const api = browserNotifications();
  if (!api) return false;
  if (api.permission === 'granted') return true;
  if (api.permission === 'denied') return false;
  try {
    return (await api.requestPermission()) === 'granted';
  } catch {
    return false;
  }
}

export type NotificationOutcome = 'sent' | 'denied' | 'unsupported';

export async function showSystemNotification(notice: { id: string; title: string; body: string }): Promise<NotificationOutcome> {
  if (isDesktop()) {
    try {
      if (await invokeStrict<boolean>('notify_system', { title: notice.title, body: notice.body })) return 'sent';
      if (!(await invokeStrict<boolean>('notification:is_permission_granted'))) return 'denied';
      const numeric = noticeNumericId(notice.id);
      noticeIds.set(numeric, notice.id);
      await invokeStrict('notification:notify', { id: numeric, title: notice.title, body: notice.body });
      if (!actionListenerAsked) {
        actionListenerAsked = true;
        await onShellEvent<{ id: number; actionId: string }>('notification:action', (action) => {
          if (action?.actionId !== 'tap') return;
          const noticeId = noticeIds.get(action.id);
          if (noticeId && clickHandler) clickHandler(noticeId);
        });
      }
      return 'sent';
    } catch {
      return 'unsupported';
    }
  }
  const api = browserNotifications();
  if (!api) return 'unsupported';
  if (api.permission !== 'granted') return 'denied';
  try {
    const shown = new api(notice.title, { body: notice.body, tag: notice.id });
    shown.onclick = () => {
      window.focus();
      clickHandler?.(notice.id);
      shown.close();
    };
    return 'sent';
  } catch {
    return 'unsupported';
  }
}

// Bytes.
const CHUNK = 32_768;

export function bytesToBase64(bytes: Uint8Array): string {
  let text = '';
  for (let at = 0; at < bytes.length; at += CHUNK) {
    text += String.fromCharCode(...bytes.subarray(at, at + CHUNK));
  }
  return btoa(text);
}

export function base64ToBytes(base64: string): Uint8Array {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/** The base64 of an attachment's own data URL (`file`, else `preview`), or null. */
export function dataUrlBase64(attachment: { file?: string; preview?: string }): string | null {
  const source = attachment.file ?? attachment.preview;
  if (typeof source !== 'string' || !source.startsWith('data:')) return null;
  const comma = source.indexOf(',');
  if (comma < 0) return null;
  const header = source.slice(5, comma);
  const payload = source.slice(comma + 1);
  if (header.includes(';base64')) return payload;
  try {
    return bytesToBase64(new TextEncoder().encode(decodeURIComponent(payload)));
  } catch {
    return null;
  }
}

function downloadBlob(name: string, blob: Blob): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

export function downloadBase64(file: { name: string; mime: string }, base64: string): void {
  const bytes = base64ToBytes(base64);
  downloadBlob(file.name, new Blob([bytes.buffer as ArrayBuffer], { type: file.mime }));
}

export function downloadText(name: string, text: string, type = 'application/json'): void {
  downloadBlob(name, new Blob([text], { type: `${type};charset=utf-8` }));
}

export function pickJsonFile(): Promise<{ name: string; data: string } | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.json,application/json';
    input.style.display = 'none';
    let answered = false;
    const answer = (value: { name: string; data: string } | null) => {
      if (answered) return;
      answered = true;
      input.remove();
      resolve(value);
    };
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (!file) return answer(null);
      const reader = new FileReader();
      reader.onload = () => answer(typeof reader.result === 'string' ? { name: file.name, data: reader.result } : null);
      reader.onerror = () => answer(null);
      try {
        reader.readAsText(file);
      } catch {
        answer(null);
      }
    });
    input.addEventListener('cancel', () => answer(null));
    document.body.appendChild(input);
    input.click();
  });
}

// Tray.

export async function setCloseBehavior(behavior: string, labels: { show: string; compose: string; quit: string }): Promise<void> {
  if (!(await invokeOk('app_close_behavior_set', { behavior }))) return;
  await invokeOk('app_tray_labels_set', { show: labels.show, compose: labels.compose, quit: labels.quit });
}

/** Tells the shell the interface language, so the engine's own date and time fields follow it. */
export async function setPageLanguage(language: string): Promise<void> {
  await invokeOk('app_page_language_set', { language });
}

export async function setTrayStatus(unread: number, texts: { tooltip: string; status: string }): Promise<void> {
  const count = Math.max(0, Math.round(Number.isFinite(unread) ? unread : 0));
  await invokeOk('app_tray_status_set', { unread: count, tooltip: texts.tooltip, status: texts.status });
}

/** The shell asks main to save before the program quits; a no-op outside the shell. */
export function onQuitRequested(handler: () => void): Promise<() => void> {
  return onShellEvent('app:quit-requested', () => handler());
}

/** Ends the program. */
export async function exitProgram(): Promise<void> {
  await invokeOk('process:exit', { code: 0 });
}

/** The tray's "compose" entry; a no-op outside the shell. */
export function onTrayCompose(handler: () => void): Promise<() => void> {
  return onShellEvent('tray-compose', () => handler());
}
