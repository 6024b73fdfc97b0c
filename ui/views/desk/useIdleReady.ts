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
    const w = window as IdleWindow;
    if (w.requestIdleCallback && w.cancelIdleCallback) {
      const id = w.requestIdleCallback(() => setReady(true), { timeout: 200 });
      return () => w.cancelIdleCallback!(id);
    }
    const id = window.setTimeout(() => setReady(true), 200);
    return () => window.clearTimeout(id);
  }, [ready]);
  return ready || needed;
}
