// The drawn width of one day column of an hour grid. The blocks read it as they are written, before
// the first paint: the first read lays the page out once for every column, and the grid renders
// again only when a resize changes it (a width kept as state drew an opened grid twice: once empty,
// once more with its blocks, inside the same frame).
import { useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { webStorage } from '../../shared/webStorage';

export interface ColumnWidth {
  /**
   * The width; the first read measures the grid's body (found from `inside`, any element in it).
   * Where nothing is laid out (a hidden grid), Infinity: every block draws its text.
   */
  read(inside: Element): number;
  /**
   * The width the grid is expected to have before anything is laid out: the one measured last, in
   * this grid or any other of the program's (undefined when none has been yet).
   */
  expected(): number | undefined;
}

export const GRID_BODY = 'cal-hours__body';

export function useColumnWidth(body: RefObject<HTMLElement | null>, labelsWidth: number, columns: number): ColumnWidth {
  const known = useRef<number | undefined>(undefined);
  // a new reader on every change of the width, so the columns that hold it draw again
  const [version, setVersion] = useState(0);
  const reader = useMemo<ColumnWidth>(
    () => ({
      read(inside) {
        if (known.current === undefined) known.current = widthOf(inside.closest(`.${GRID_BODY}`) ?? inside, labelsWidth, columns);
        return known.current;
      },
      expected() {
        if (known.current !== undefined && Number.isFinite(known.current)) return known.current;
        const inner = lastInnerWidth();
        return inner === undefined ? undefined : inner / columns;
      },
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new reader for each new width
    [version, labelsWidth, columns],
  );
  useLayoutEffect(() => {
    const el = body.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      const width = widthOf(el, labelsWidth, columns);
      if (width === known.current) return;
      known.current = width;
      setVersion((v) => v + 1);
    });
    observer.observe(el);
    return () => {
      observer.disconnect();
      // a grid shown again measures once more before its blocks are written: the window may have changed meanwhile
      known.current = undefined;
    };
  }, [body, labelsWidth, columns]);
  return reader;
}

function widthOf(body: Element, labelsWidth: number, columns: number): number {
  const inner = body.getBoundingClientRect().width - labelsWidth;
  if (inner > 0) rememberInnerWidth(inner);
  return inner > 0 ? inner / columns : Infinity;
}

// The grids' inner width, kept across runs: a grid drawn ahead, hidden, in the next run can make
// its blocks for it (the window seldom changes size between runs).
const INNER_WIDTH_KEY = 'pelmora.calendar.gridWidth.v1';
let gridInner: number | undefined;

function lastInnerWidth(): number | undefined {
  if (gridInner === undefined) {
    const stored = Number(webStorage()?.getItem(INNER_WIDTH_KEY) ?? NaN);
    if (stored > 0 && Number.isFinite(stored)) gridInner = stored;
  }
  return gridInner;
}

function rememberInnerWidth(inner: number) {
  if (inner === gridInner) return;
  gridInner = inner;
  try {
    webStorage()?.setItem(INNER_WIDTH_KEY, String(inner));
  } catch {
    // full or refused: this run still remembers it
  }
}
