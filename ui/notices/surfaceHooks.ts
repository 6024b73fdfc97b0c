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
