/** Box placement on the desk. */
export const BOX_WIDTH = 132;
export const BOX_HEIGHT = 120;
export const BOX_MARGIN = 12;
export const BOX_DRAG_START = 6;
export const DESK_MAX_WIDTH = 1440;
export const BOX_STRIP = 156;

export function clampBox(at: { x: number; y: number }, layer: { width: number; height: number }): { x: number; y: number } {
  const maxX = Math.max(BOX_MARGIN, layer.width - BOX_WIDTH - BOX_MARGIN);
  const maxY = Math.max(BOX_MARGIN, layer.height - BOX_HEIGHT - BOX_MARGIN);
  return { x: Math.min(maxX, Math.max(BOX_MARGIN, at.x)), y: Math.min(maxY, Math.max(BOX_MARGIN, at.y)) };
}

/** The side strips the grid leaves free so boxes never cover envelopes. */
export function sideStrips(layerWidth: number, boxes: readonly { at?: { x: number; y: number } | null }[]): { left: number; right: number } {
  const usable = Math.max(0, layerWidth - 48);
  const gutter = Math.max(0, (usable - Math.min(DESK_MAX_WIDTH, usable)) / 2);
  const need = Math.max(0, BOX_STRIP - gutter);
  const half = layerWidth / 2;
  const left = boxes.some((b) => !b.at || b.at.x < half);
  const right = boxes.some((b) => b.at != null && b.at.x >= half);
  return { left: left ? need : 0, right: right ? need : 0 };
}

/** A press becomes a drag only past 6 px straight-line distance. */
export function isBoxDrag(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) >= BOX_DRAG_START;
}
