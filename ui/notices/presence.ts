// What the computer is doing (full screen, presenting...), polled and kept for 4 s.
import { invokeOrNull, isDesktop } from '../bridge/bridge';
import { unknownPresence, type Presence } from './policy';

export const PRESENCE_FRESH_MS = 4_000;

let cached: { presence: Presence; at: number } | null = null;

export function cachedPresence(now = Date.now()): Presence | null {
  return cached && now - cached.at <= PRESENCE_FRESH_MS ? cached.presence : null;
}

function isPresence(value: unknown): value is Presence {
  return !!value && typeof value === 'object' && typeof (value as Presence).state === 'string';
}

async function readPresence(): Promise<Presence> {
  if (typeof window !== 'undefined') {
    // Checks set the state through the page address or a window global.
    const forced = new URLSearchParams(window.location?.search ?? '').get('presence');
    if (forced) return { state: forced, app: null, source: 'web' };
    const global = (window as unknown as { __pelmoraPresence?: unknown }).__pelmoraPresence;
    if (isPresence(global)) return global;
  }
  if (!isDesktop()) return unknownPresence;
  const answer = await invokeOrNull<Presence>('shell_presence');
  return isPresence(answer) ? answer : unknownPresence;
}

export async function refreshPresence(now = () => Date.now()): Promise<Presence> {
  const presence = await readPresence().catch(() => unknownPresence);
  cached = { presence, at: now() };
  return presence;
}

/** Test seam: forget the cache. */
export function forgetPresence(): void {
  cached = null;
}

/** Reads now and then every `interval` plus up to 600 ms; the answer stops it. */
export function pollPresence(callback: (presence: Presence) => void, interval = 3_000, read: () => Promise<Presence> = () => refreshPresence()): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const tick = () => {
    timer = null;
    void read().then((presence) => {
      if (stopped) return;
      callback(presence);
      timer = setTimeout(tick, interval + Math.round(Math.random() * 600));
    });
  };
  tick();
  return () => {
    stopped = true;
    if (timer) clearTimeout(timer);
  };
}

export const isQuietPresence = (presence: Presence | null): boolean => !!presence && ['fullscreen', 'busy', 'presentation'].includes(presence.state);
