import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';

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
 * then the window's size stands in. A new size draws again only while `follow`: the desk
 * without boxes draws nothing from it, and its first report (the desk is not the window) would
 * draw the whole desk again right after its first frame. A draw for another reason reads the
 * latest size reported.
 */
export function useObservedSize(ref: RefObject<HTMLElement | null>, follow = true): Size {
  const [, setSize] = useState<Size | null>(null);
  const latest = useRef<Size>(windowSize());
  const following = useRef(follow);
  useLayoutEffect(() => {
    following.current = follow;
  }, [follow]);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => {
      const width = el.clientWidth;
      const height = el.clientHeight;
      const s = latest.current;
      if (s.width === width && s.height === height) return;
      latest.current = { width, height };
      if (following.current) setSize(latest.current);
    });
    ro.observe(el);
    return () => ro.disconnect();
  }, [ref]);
  return latest.current;
}
