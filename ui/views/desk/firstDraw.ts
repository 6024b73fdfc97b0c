// Which of a period's cells the desk's first frame draws: those that may be in sight. The rest
// keep their grid places as empty tiles of the same span until the page is idle, so no period
// changes its height when they are filled in.
import type { EnvelopeSize, MessageShape } from '../shapes';
import type { DeskCell } from './grouping';

/** Columns and rows a cell spans in the period's grid, as envelope.css sizes its tile. */
export function cellSpan<M extends MessageShape>(cell: DeskCell<M>, sizeOf: (m: M) => EnvelopeSize): [number, number] {
  if (cell.kind !== 'envelope') return [2, 1];
  const size = sizeOf(cell.message);
  return size === 'lg' ? [2, 2] : size === 'wide' ? [2, 1] : size === 'tall' ? [1, 2] : [1, 1];
}

/**
 * The row each cell starts in, placed as a dense CSS grid auto-places them: each in turn at the
 * first row and column (from the top) where it fits. Answers the rows too.
 */
export function packRows(spans: readonly (readonly [number, number])[], columns: number): { rows: number[]; height: number } {
  const taken: boolean[][] = [];
  const free = (r: number, c: number) => !taken[r]?.[c];
  const rows: number[] = [];
  let height = 0;
  for (const [wide, tall] of spans) {
    const w = Math.min(wide, columns);
    let placed = false;
    for (let r = 0; !placed; r++)
      for (let c = 0; c + w <= columns && !placed; c++) {
        let fits = true;
        for (let dr = 0; dr < tall && fits; dr++) for (let dc = 0; dc < w && fits; dc++) fits = free(r + dr, c + dc);
        if (!fits) continue;
        for (let dr = 0; dr < tall; dr++) for (let dc = 0; dc < w; dc++) (taken[r + dr] ??= [])[c + dc] = true;
        rows.push(r);
        height = Math.max(height, r + tall);
        placed = true;
      }
  }
  return { rows, height };
}

// desk.css, each at most what it lays out, so the periods' tops are never guessed too low
const SCROLL_PAD = 8;
const HEAD_MIN = 36;
const ROW = 170;
const GAP = 18;
const MORE_MIN = 30;
const PERIOD_PAD = 28;

/**
 * For periods drawn from the top of the desk, how many of each one's grid rows start above
 * `viewHeight`: the rows the first frame may show. Each period is given as its rows and
 * whether it has a "more" button.
 */
export function rowsInSight(periods: readonly { rows: number; more: boolean }[], viewHeight: number): number[] {
  let top = SCROLL_PAD;
  return periods.map(({ rows, more }) => {
    const grid = top + HEAD_MIN;
    const seen = grid >= viewHeight ? 0 : Math.min(rows, Math.ceil((viewHeight - grid) / (ROW + GAP)));
    top = grid + (rows > 0 ? rows * (ROW + GAP) - GAP : 0) + (more ? MORE_MIN : 0) + PERIOD_PAD;
    return seen;
  });
}
