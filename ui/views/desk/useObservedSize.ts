import { useEffect, useState, type RefObject } from 'react';

export interface Size {
  width: number;
  height: number;
}

const windowSize = (): Size => (typeof window === 'undefined' ? { width: 0, height: 0 } : { width: window.innerWidth, height: window.innerHeight });

/**
 * An element's inner size (as clientWidth and clientHeight give it), told by a ResizeObserver
 * only: reading it while React commits forced the page's first style and layout inside the
 * commit, before the theme and the rest of the page were in place (and so a second full
 * restyle). The observer reports after the frame's layout, when reading costs nothing; until
 * then the window's size stands in.
 */
export function useObservedSize(ref: RefObject<HTMLElement | null>): Size {
  const [size, setSize] = useState(windowSize);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => {
      const width = el.clientWidth;
      const height = el.clientHeight;
      setSize((s) => (s.width === width && s.height === height ? s : { width, height }));
    });
    ro.observe(el);
    return () => ro.disconnect();
  }, [ref]);
  return size;
}
