// Pointer dragging for chips, contacts and mail cards: it starts after 6 px; the drop target is the
// element under the pointer that carries `data-drop` (the editor's guest area sits above the grid).
import { useCallback, useRef, type PointerEvent as ReactPointerEvent } from 'react';
import type { Contact, Event } from '../../model/types';
import type { OccurrenceShape } from '../../model/calendarLayout';
import { holdPointer } from './pointerHold';

export type DragItem =
  { kind: 'event'; event: Event; occurrence: OccurrenceShape } | { kind: 'contact'; contact: Contact } | { kind: 'mail'; messageId: string };

export const DRAG_THRESHOLD_PX = 6;

export function dropTargetAt(x: number, y: number, doc: Document = document): string | null {
  const el = doc.elementFromPoint(x, y);
  return (el?.closest('[data-drop]') as HTMLElement | null)?.dataset.drop ?? null;
}

let layer: HTMLElement | null = null;

/** Where the ghost and the outline are drawn, above the page: made at the first press and kept. */
function dragLayer() {
  if (!layer?.isConnected) {
    layer = document.createElement('div');
    layer.className = 'cal-drag-layer';
    document.body.appendChild(layer);
  }
  return layer;
}

/**
 * The dashed outline over the drop target under the pointer: one element of its own, laid over the
 * target and moved with a transform, so a new target repaints neither the grid nor its cells.
 */
function dropHighlight() {
  const el = document.createElement('div');
  el.className = 'cal-drop-hover';
  el.hidden = true;
  dragLayer().appendChild(el);
  let size = '';
  let radius = '';
  let shown: Element | null = null;
  const place = (target: Element | null) => {
    shown = target && target.matches(OUTLINED) ? target : null;
    el.hidden = !shown;
    if (!shown) return;
    const box = shown.getBoundingClientRect();
    el.style.transform = `translate(${box.x}px, ${box.y}px)`;
    // a month's cells share one size and one radius: moving between them changes the transform alone
    const nextSize = `${box.width}px ${box.height}px`;
    if (nextSize !== size) {
      size = nextSize;
      el.style.width = `${box.width}px`;
      el.style.height = `${box.height}px`;
    }
    const nextRadius = getComputedStyle(shown).borderRadius;
    if (nextRadius !== radius) el.style.borderRadius = radius = nextRadius;
  };
  return { place, replace: () => place(shown), remove: () => el.remove() };
}

/** The drop targets that show an outline while hovered. */
const OUTLINED = '.cal-cell, .cal-slot, .ev-editor__guests';

/** Starts watching a press on `source` that becomes a drag of `item` once it moves 6 px. */
export function useDragStart(onDrop: (item: DragItem, target: string | null) => void) {
  const dropRef = useRef(onDrop);
  dropRef.current = onDrop;
  return useCallback((item: DragItem, source: HTMLElement, x0: number, y0: number) => {
    let ghost: HTMLElement | null = null;
    let highlight: ReturnType<typeof dropHighlight> | null = null;
    let hovered: Element | null = null;
    holdPointer();
    dragLayer();
    const move = (m: PointerEvent) => {
      if (!ghost && Math.hypot(m.clientX - x0, m.clientY - y0) < DRAG_THRESHOLD_PX) return;
      // the target is found before the ghost moves, on the layout already drawn
      const target = (document.elementFromPoint(m.clientX, m.clientY)?.closest('[data-drop]') as HTMLElement | null) ?? null;
      if (!ghost) {
        ghost = source.cloneNode(true) as HTMLElement;
        ghost.classList.add('cal-drag-ghost');
        ghost.style.width = `${source.getBoundingClientRect().width}px`;
        dragLayer().appendChild(ghost);
        document.body.dataset.calendarDragging = item.kind;
        highlight = dropHighlight();
        window.addEventListener('scroll', highlight.replace, { capture: true, passive: true });
      }
      // only the ghost and the outline move (transforms); the grid is laid out again on the drop alone
      ghost.style.transform = `translate(${m.clientX + 8}px, ${m.clientY + 8}px)`;
      if (target === hovered) return;
      highlight!.place(target);
      hovered = target;
    };
    const up = (u: PointerEvent) => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      if (!ghost) return;
      ghost.remove();
      delete document.body.dataset.calendarDragging;
      window.removeEventListener('scroll', highlight!.replace, { capture: true });
      highlight!.remove();
      // the click that ends a drag opens nothing
      const swallow = (c: MouseEvent) => c.stopPropagation();
      window.addEventListener('click', swallow, { capture: true, once: true });
      setTimeout(() => window.removeEventListener('click', swallow, { capture: true }), 0);
      dropRef.current(item, dropTargetAt(u.clientX, u.clientY));
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  }, []);
}

export function useDragSource(onDrop: (item: DragItem, target: string | null) => void) {
  const start = useDragStart(onDrop);
  return useCallback(
    (item: DragItem) => ({
      onPointerDown(e: ReactPointerEvent<HTMLElement>) {
        if (e.button !== 0) return;
        start(item, e.currentTarget, e.clientX, e.clientY);
      },
    }),
    [start],
  );
}

export type DragBind = ReturnType<ReturnType<typeof useDragSource>>;
