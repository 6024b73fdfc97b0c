// Where a floating compose panel may stand inside the page.
export const FLOAT_START = { x: 96, y: 56 };
const KEEP_VISIBLE = 96;

export function clampFloating(at: { x: number; y: number }, panel: { width: number; height: number }, page: { width: number; height: number }) {
  const keepX = Math.min(KEEP_VISIBLE, panel.width);
  const keepY = Math.min(KEEP_VISIBLE, panel.height);
  return {
    x: Math.max(0, Math.min(at.x, page.width - keepX)),
    y: Math.max(0, Math.min(at.y, page.height - keepY)),
  };
}
