// What the computer is doing (full screen, presenting...), read when asked and kept for 4 s.
import { invokeOrNull, isDesktop } from '../bridge/bridge';
import { unknownPresence, type Presence } from './policy';

export const PRESENCE_FRESH_MS = 4_000;

let cached: { presence: Presence; at: number } | null = null;

export function cachedPresence(now = Date.now()): Presence | null {
  return cached && now - cached.at <= PRESENCE_FRESH_MS ? cached.presence : null;
}

const STATES: readonly string[] = ['accepts', 'busy', 'fullscreen', 'presentation', 'quiet', 'unknown'];
const isState = (value: unknown): value is string => typeof value === 'string' && STATES.includes(value);
const textOr = <T>(value: unknown, fallback: T): string | T => (typeof value === 'string' ? value : fallback);

/**
 * A presence forced by the window global `__pelmoraPresence` (an object with optional state, app
 * and source) or by the page query "presence" naming one of the six states; null when neither does.
 */
export function forcedPresence(global: unknown, search: string): Presence | null {
  const query = new URLSearchParams(search).get('presence');
  const given = global && typeof global === 'object' ? (global as Record<string, unknown>) : null;
  const param = isState(query) ? query : null;
  if (!given && !param) return null;
  return {
    state: isState(given?.state) ? given.state : (param ?? 'unknown'),
    app: textOr(given?.app, null),
    source: textOr(given?.source, 'manual'),
  };
}

/** The shell's answer, its state one of the six (else "unknown"). */
export function shellPresence(answer: unknown): Presence {
  if (!answer || typeof answer !== 'object') return unknownPresence;
  const a = answer as Record<string, unknown>;
  return { state: isState(a.state) ? a.state : 'unknown', app: textOr(a.app, null), source: textOr(a.source, 'windows') };
}

async function readPresence(): Promise<Presence> {
  if (typeof window !== 'undefined') {
    const forced = forcedPresence((window as unknown as { __pelmoraPresence?: unknown }).__pelmoraPresence, window.location?.search ?? '');
    if (forced) return forced;
  }
  if (!isDesktop()) return unknownPresence;
  const answer = await invokeOrNull<unknown>('shell_presence');
  return answer == null ? unknownPresence : shellPresence(answer);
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
