// Where the tour's card goes beside the element it points at.
export interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

export const holePadding = 6;
const gap = 12;
const margin = 12;

/** The element's rectangle grown by 6 px on each side, cut to the window. */
export function holeOf(rect: Box, win: { width: number; height: number }): Box {
  const left = Math.max(0, rect.left - holePadding);
  const top = Math.max(0, rect.top - holePadding);
  const right = Math.min(win.width, rect.left + rect.width + holePadding);
  const bottom = Math.min(win.height, rect.top + rect.height + holePadding);
  return { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

export type CardSide = 'below' | 'above' | 'right' | 'left';

export function cardWidth(windowWidth: number): number {
  return Math.min(356, windowWidth - 24);
}

export function placeCard(
  hole: Box,
  card: { width: number; height: number },
  win: { width: number; height: number },
): { top: number; left: number; side: CardSide } {
  let side: CardSide;
  let top: number;
  let left: number;
  const belowTop = hole.top + hole.height + gap;
  const aboveTop = hole.top - gap - card.height;
  if (belowTop + card.height <= win.height - margin) {
    side = 'below';
    top = belowTop;
    left = hole.left;
  } else if (aboveTop >= margin) {
    side = 'above';
    top = aboveTop;
    left = hole.left;
  } else if (hole.left + hole.width + gap + card.width <= win.width - margin) {
    side = 'right';
    top = hole.top;
    left = hole.left + hole.width + gap;
  } else {
    side = 'left';
    top = hole.top;
    left = hole.left - gap - card.width;
  }
  top = Math.min(Math.max(top, margin), Math.max(margin, win.height - card.height - margin));
  left = Math.min(Math.max(left, margin), Math.max(margin, win.width - card.width - margin));
  return { top, left, side };
}

export function movedEnough(a: Box | null, b: Box): boolean {
  if (!a) return true;
  return Math.abs(a.top - b.top) > 0.5 || Math.abs(a.left - b.left) > 0.5 || Math.abs(a.width - b.width) > 0.5 || Math.abs(a.height - b.height) > 0.5;
}
