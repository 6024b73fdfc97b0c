import { useEffect, useState } from 'react';

type IdleWindow = Window & {
  requestIdleCallback?(run: () => void, options?: { timeout: number }): number;
  cancelIdleCallback?(id: number): void;
};

/**
 * False at first, true once the page has had a quiet moment after mounting, or at once when
 * `needed`: for a part drawn ahead of its first use, so that use finds its code, styles and
 * faces warm instead of paying for them inside the frame the user waits on.
 */
export function useIdleReady(needed: boolean): boolean {
  const [ready, setReady] = useState(needed);
  useEffect(() => {
    if (ready) return;
    // past the first frames (the mount's own work comes first), then in an idle moment
    const w = window as IdleWindow;
    let idle: number | undefined;
    const timer = window.setTimeout(() => {
      if (w.requestIdleCallback) idle = w.requestIdleCallback(() => setReady(true), { timeout: 200 });
      else setReady(true);
    }, 200);
    return () => {
      window.clearTimeout(timer);
      if (idle !== undefined) w.cancelIdleCallback?.(idle);
    };
  }, [ready]);
  return ready || needed;
}
