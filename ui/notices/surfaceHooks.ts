import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

/** Marks the page as a notice window: its background becomes transparent. */
export function useNoticeWindowPage(): void {
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.setAttribute('data-window', 'notice');
    return () => root.removeAttribute('data-window');
  }, []);
}

/** Tells the window its height (plus 24) whenever the drawn cards change it. */
export function useWindowFit(surface: RefObject<HTMLElement | null>, active: boolean, fit: (height: number) => void): void {
  const last = useRef(0);
  useEffect(() => {
    const element = surface.current;
    if (!active || !element) {
      last.current = 0;
      return;
    }
    const measure = () => {
      const height = Math.ceil(element.getBoundingClientRect().height) + 24;
      if (height === last.current) return;
      last.current = height;
      fit(height);
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [surface, active, fit]);
}

interface WindowCalls<P> {
  onShow(handler: (payload: P) => void): () => void;
  pending(): Promise<P | null | undefined>;
  hide(): void;
}

/**
 * Feeds the receiver what the shell shows (and what was pending before the page loaded), and hides
 * the window 320 ms after its last card went; a page that has shown nothing yet keeps its window.
 */
export function useNoticeWindowLife<P>(receiver: { receive(payload: P): void; reset(): void }, calls: WindowCalls<P>, cards: number): void {
  const shown = useRef(false);
  useEffect(() => {
    const stop = calls.onShow((payload) => receiver.receive(payload));
    void calls.pending().then((payload) => payload && receiver.receive(payload));
    return stop;
  }, [calls, receiver]);
  useLayoutEffect(() => {
    if (cards) {
      shown.current = true;
      return;
    }
    if (!shown.current) return;
    const timer = setTimeout(() => {
      shown.current = false;
      receiver.reset();
      calls.hide();
    }, 320);
    return () => clearTimeout(timer);
  }, [cards, calls, receiver]);
}
