// Choosing cards by drawing a rectangle over the grid: it starts once the pointer has
// moved more than 4 pixels; Shift adds to what was chosen before.
import { useRef, useState, type PointerEvent } from 'react';

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export function useRectSelection(choose: (ids: string[], add: boolean) => void) {
  const start = useRef<{ x: number; y: number; add: boolean } | null>(null);
  const [rect, setRect] = useState<Rect | null>(null);

  const onPointerDown = (e: PointerEvent<HTMLElement>) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest('[data-contact], button, input, select, a')) return;
    start.current = { x: e.clientX, y: e.clientY, add: e.shiftKey };
  };
  const onPointerMove = (e: PointerEvent<HTMLElement>) => {
    const from = start.current;
    if (!from) return;
    const next = { x: Math.min(from.x, e.clientX), y: Math.min(from.y, e.clientY), w: Math.abs(e.clientX - from.x), h: Math.abs(e.clientY - from.y) };
    if (!rect && Math.max(next.w, next.h) <= 4) return;
    setRect(next);
    const hit: string[] = [];
    e.currentTarget.querySelectorAll<HTMLElement>('[data-contact]').forEach((card) => {
      const r = card.getBoundingClientRect();
      if (r.right >= next.x && r.left <= next.x + next.w && r.bottom >= next.y && r.top <= next.y + next.h) hit.push(card.dataset.contact!);
    });
    choose(hit, from.add);
  };
  const onPointerUp = () => {
    start.current = null;
    setRect(null);
  };
  return { rect, handlers: { onPointerDown, onPointerMove, onPointerUp, onPointerLeave: onPointerUp } };
}
