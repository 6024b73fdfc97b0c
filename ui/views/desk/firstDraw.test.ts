import { packRows, rowsInSight } from './firstDraw';

const SM = [1, 1] as const;
const WIDE = [2, 1] as const;
const TALL = [1, 2] as const;
const LG = [2, 2] as const;

describe('packRows', () => {
  it.each([
    ['a full row, then the next', [SM, SM, SM, SM, SM], 4, [0, 0, 0, 0, 1], 2],
    ['a wide tile that does not fit goes down, a small one after it fills the hole', [SM, SM, SM, WIDE, SM], 4, [0, 0, 0, 1, 0], 2],
    ['a large tile takes two rows beside small ones', [LG, SM, SM, SM, SM, SM], 4, [0, 0, 0, 1, 1, 2], 3],
    ['a tall tile in a narrow grid, a small one beside it', [TALL, WIDE, SM], 2, [0, 2, 0], 3],
    ['wider than the grid: as wide as it', [LG, SM], 1, [0, 2], 3],
    ['nothing', [], 4, [], 0],
  ] as const)('%s', (_, spans, columns, rows, height) => {
    expect(packRows(spans, columns)).toEqual({ rows, height });
  });
});

describe('rowsInSight', () => {
  it('counts the rows starting above the height, period after period, none past it', () => {
    // heading 36, rows of 170 with gaps of 18, a "more" button of 30, 28 under each period, 8 above
    expect(
      rowsInSight(
        [
          { rows: 2, more: false },
          { rows: 3, more: false },
          { rows: 1, more: false },
        ],
        900,
      ),
    ).toEqual([2, 3, 0]);
    expect(
      rowsInSight(
        [
          { rows: 6, more: true },
          { rows: 2, more: false },
        ],
        900,
      ),
    ).toEqual([5, 0]);
    // a folded period (no rows) still moves the next one down by its heading
    expect(
      rowsInSight(
        [
          { rows: 0, more: false },
          { rows: 4, more: false },
        ],
        300,
      ),
    ).toEqual([0, 2]);
  });
});
