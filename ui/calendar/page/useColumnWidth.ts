// The drawn width of one day column of an hour grid, measured before the first paint and again on
// every resize. Blocks wait for it, so a block too narrow for any text is never laid out with one.
import { useLayoutEffect, useState, type RefObject } from 'react';

/** Until measured: undefined. Where nothing is laid out (a hidden grid), Infinity: every block draws its text. */
export function useColumnWidth(body: RefObject<HTMLElement | null>, labelsWidth: number, columns: number): number | undefined {
  const [width, setWidth] = useState<number | undefined>(undefined);
  useLayoutEffect(() => {
    const el = body.current;
    if (!el) return;
    const measure = () => {
      const inner = el.getBoundingClientRect().width - labelsWidth;
      setWidth(inner > 0 ? inner / columns : Infinity);
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [body, labelsWidth, columns]);
  return width;
}
