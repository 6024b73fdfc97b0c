import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { prefersReducedMotion } from '../envelope/motion';
import { periodRange, periodTops } from './window';

/** How far past the part in sight periods are kept drawn, above and below. */
const MARGIN = 1200;
/** The first draw fills the part in sight only; the margin follows once the page is idle. */
const FIRST_MARGIN = 0;
/** A jump leaves the period's top this far below the scroller's top. */
const JUMP_GAP = 16;
/** How many frames a jump may take to land once the scroll has ended. */
const LANDING_FRAMES = 20;

export interface DeskWindow {
  first: number;
  last: number;
  /** Heights of the spacers standing for the periods before `first` and from `last` on. */
  before: number;
  after: number;
  /** Follows a drawn period's height; answers the function that stops following it. */
  watch(el: HTMLElement): () => void;
  /** Scrolls the period of that index to the top, smoothly unless motion is reduced. */
  jump(index: number): void;
}

/**
 * The periods to draw in `scroller`, whose column of periods is `column`. `keys` names the
 * periods in order, `estimate` their heights before they are drawn; `layout` names whatever
 * changes every period's height at once (scale, columns, density), which forgets the measures.
 */
export function useDeskWindow(
  scroller: RefObject<HTMLElement | null>,
  column: RefObject<HTMLElement | null>,
  keys: readonly string[],
  estimate: (index: number) => number,
  layout: string,
): DeskWindow {
  const measured = useRef(new Map<string, number>());
  const measuredFor = useRef(layout);
  if (measuredFor.current !== layout) {
    measuredFor.current = layout;
    measured.current = new Map();
  }
  const [version, setVersion] = useState(0);
  // the scroll position and view height the drawn range was worked out from, moved only when the
  // range would change (the scroller's first size, a little under the window's, draws nothing new)
  const [view, setView] = useState(() => ({ top: 0, height: typeof window === 'undefined' ? 900 : window.innerHeight }));
  const [margin, setMargin] = useState(FIRST_MARGIN);
  useEffect(() => whenIdle(() => setMargin(MARGIN)), []);

  const tops = useMemo(
    () => periodTops(keys.map((key, i) => measured.current.get(key) ?? estimate(i))),
    // `version` stands for the measured heights
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [keys, estimate, version, layout],
  );
  // where the column starts in the scroller, read after layout, never while drawing
  const columnTop = useRef(0);
  const rangeAt = useCallback((top: number, height: number) => periodRange(tops, top - margin, top + height + margin), [tops, margin]);
  const [first, last] = rangeAt(view.top - columnTop.current, view.height);

  const latest = useRef({ rangeAt, first, last, keys, tops });
  useLayoutEffect(() => {
    latest.current = { rangeAt, first, last, keys, tops };
  });

  // Scrolling redraws the desk only when it brings other periods into range.
  const recheck = useRef<() => void>(() => undefined);
  // new heights or margin: the range is worked out again from where the scroller stands now
  useEffect(() => recheck.current(), [tops, margin]);
  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    let frame = 0;
    const follow = () => {
      frame = 0;
      const { rangeAt, first, last } = latest.current;
      const height = el.clientHeight || window.innerHeight;
      columnTop.current = column.current?.offsetTop ?? 0;
      const [f, l] = rangeAt(el.scrollTop - columnTop.current, height);
      if (f !== first || l !== last) setView({ top: el.scrollTop, height });
    };
    const onScroll = () => {
      if (!frame) frame = requestAnimationFrame(follow);
    };
    recheck.current = onScroll;
    el.addEventListener('scroll', onScroll, { passive: true });
    const ro = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(onScroll);
    ro?.observe(el);
    return () => {
      el.removeEventListener('scroll', onScroll);
      ro?.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [scroller, column]);

  // One observer for every drawn period. A period above the part in sight that changes its
  // height moves what the user looks at: the scroll position takes the difference back.
  const periods = useRef<ResizeObserver | null>(null);
  const pending = useRef(0);
  useEffect(() => {
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver((entries) => {
      const el = scroller.current;
      const viewTop = el?.getBoundingClientRect().top ?? 0;
      let shift = 0;
      let changed = false;
      for (const entry of entries) {
        const target = entry.target as HTMLElement;
        const key = target.dataset.period;
        if (!key || !target.isConnected) continue;
        const height = entry.borderBoxSize?.[0]?.blockSize ?? target.offsetHeight;
        const { keys, tops } = latest.current;
        const index = keys.indexOf(key);
        const known = measured.current.get(key) ?? (index >= 0 ? tops[index + 1] - tops[index] : height);
        if (Math.abs(height - known) < 0.5) continue;
        measured.current.set(key, height);
        changed = true;
        // only a period wholly above the part in sight before it changed moves what is seen
        if (target.getBoundingClientRect().bottom - (height - known) <= viewTop) shift += height - known;
      }
      if (el && shift !== 0) el.scrollTop += shift;
      if (changed && !pending.current)
        pending.current = requestAnimationFrame(() => {
          pending.current = 0;
          setVersion((v) => v + 1);
        });
    });
    periods.current = ro;
    return () => {
      ro.disconnect();
      periods.current = null;
      cancelAnimationFrame(pending.current);
    };
  }, [scroller]);

  const watch = useCallback((el: HTMLElement) => {
    periods.current?.observe(el);
    return () => periods.current?.unobserve(el);
  }, []);

  const jump = useCallback(
    (index: number) => {
      const el = scroller.current;
      const key = latest.current.keys[index];
      if (!el || key == null) return;
      const target = () => {
        const drawn = el.querySelector<HTMLElement>(`[data-period="${key}"]`);
        if (drawn) return drawn.getBoundingClientRect().top - el.getBoundingClientRect().top + el.scrollTop - JUMP_GAP;
        return columnTop.current + latest.current.tops[index] - JUMP_GAP;
      };
      const smooth = !prefersReducedMotion();
      el.scrollTo({ top: target(), behavior: smooth ? 'smooth' : 'auto' });
      // Periods drawn on the way may be taller or shorter than their estimates: once there, land
      // exactly, again each frame until the period stands still (a few frames at most).
      let settled = false;
      const land = () => {
        if (settled) return;
        settled = true;
        el.removeEventListener('scrollend', land);
        let still = 0;
        let frames = 0;
        const step = () => {
          const top = target();
          if (Math.abs(top - el.scrollTop) > 1) {
            el.scrollTo({ top, behavior: 'auto' });
            still = 0;
          } else still++;
          if (still < 2 && ++frames < LANDING_FRAMES) requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      };
      if (smooth) {
        el.addEventListener('scrollend', land);
        window.setTimeout(land, 1000);
      } else requestAnimationFrame(land);
    },
    [scroller],
  );

  return {
    first,
    last,
    before: tops[first] ?? 0,
    after: (tops[tops.length - 1] ?? 0) - (tops[last] ?? 0),
    watch,
    jump,
  };
}

/** Runs `work` once the page has nothing else to do (soon at the latest); answers a cancel. */
function whenIdle(work: () => void): () => void {
  if (typeof requestIdleCallback === 'function') {
    const id = requestIdleCallback(work, { timeout: 300 });
    return () => cancelIdleCallback(id);
  }
  const id = window.setTimeout(work, 100);
  return () => window.clearTimeout(id);
}
