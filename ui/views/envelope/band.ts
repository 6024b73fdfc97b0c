import type { Rect } from './geometry';

/** Movement below this along both axes is a click, not a band. */
export const BAND_THRESHOLD = 4;

export function bandRect(start: { x: number; y: number }, point: { x: number; y: number }): Rect {
  return {
    x: Math.min(start.x, point.x),
    y: Math.min(start.y, point.y),
    width: Math.abs(point.x - start.x),
    height: Math.abs(point.y - start.y),
  };
}

export function movedEnough(start: { x: number; y: number }, point: { x: number; y: number }): boolean {
  return Math.abs(point.x - start.x) >= BAND_THRESHOLD || Math.abs(point.y - start.y) >= BAND_THRESHOLD;
}

/** Strict overlap: boxes that only touch do not count. */
export function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/** The ids a band takes, in document order, and the selection that results. */
export function bandSelection(band: Rect, tiles: readonly { id: string; rect: Rect }[], previous: readonly string[], additive: boolean): string[] {
  const hit = tiles.filter((t) => overlaps(band, t.rect)).map((t) => t.id);
  const all = additive ? [...previous, ...hit] : hit;
  return [...new Set(all)];
}

/** Where a press may start a band (default mode) or must wait (over envelopes). */
export type PressStart = 'start' | 'wait' | 'none';

const INTERACTIVE_DEFAULT =
  '[data-message-drag], [data-pile], [data-box], button, a, input, textarea, select, label, [role="button"], [contenteditable="true"]';
const FIELDS = 'input, textarea, select, label, a, [contenteditable="true"], [contenteditable=""]';
const BUTTONISH = 'button, [role="button"]';

export function pressStart(target: Element | null, overEnvelopes: boolean): PressStart {
  if (!target) return 'start';
  if (!overEnvelopes) return target.closest(INTERACTIVE_DEFAULT) ? 'none' : 'start';
  if (target.closest(FIELDS)) return 'none';
  if (target.closest(BUTTONISH)) return 'wait';
  return 'start';
}
