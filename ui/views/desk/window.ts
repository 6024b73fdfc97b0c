// Which periods of the desk are mounted: those that meet the part of the column in sight plus
// a margin; the rest stand as two spacers of their heights (measured once drawn, estimated
// before), so a year of mail costs the page only what the user can reach by a short scroll.

/** Where each period starts in the column, and after the last one the column's height. */
export function periodTops(heights: readonly number[]): number[] {
  const tops = new Array<number>(heights.length + 1);
  tops[0] = 0;
  for (let i = 0; i < heights.length; i++) tops[i + 1] = tops[i] + heights[i];
  return tops;
}

/** The first index whose top is above `y` and whose bottom is below it; the count when none. */
function periodAt(tops: readonly number[], y: number): number {
  let lo = 0;
  let hi = tops.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid + 1] <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The periods [first, last) that meet the band from `top` to `bottom` of the column; at least
 * the last period when the band lies past the end, so a short list is never drawn empty.
 */
export function periodRange(tops: readonly number[], top: number, bottom: number): [number, number] {
  const count = tops.length - 1;
  if (count <= 0) return [0, 0];
  const first = Math.min(periodAt(tops, Math.max(0, top)), count - 1);
  const last = Math.max(first + 1, Math.min(count, periodAt(tops, bottom) + 1));
  return [first, last];
}
