// Pointer dragging for chips, contacts and mail cards: it starts after 6 px; the drop target is the
// element under the pointer that carries `data-drop` (the editor's guest area sits above the grid).
import { useCallback, useRef, type PointerEvent as ReactPointerEvent } from 'react';
import type { Contact, Event } from '../../model/types';
import type { OccurrenceShape } from '../../model/calendarLayout';

export type DragItem =
  { kind: 'event'; event: Event; occurrence: OccurrenceShape } | { kind: 'contact'; contact: Contact } | { kind: 'mail'; messageId: string };

export const DRAG_THRESHOLD_PX = 6;

export function dropTargetAt(x: number, y: number, doc: Document = document): string | null {
  const el = doc.elementFromPoint(x, y);
  return (el?.closest('[data-drop]') as HTMLElement | null)?.dataset.drop ?? null;
}

/** Starts watching a press on `source` that becomes a drag of `item` once it moves 6 px. */
export function useDragStart(onDrop: (item: DragItem, target: string | null) => void) {
  const dropRef = useRef(onDrop);
  dropRef.current = onDrop;
  return useCallback((item: DragItem, source: HTMLElement, x0: number, y0: number) => {
    let ghost: HTMLElement | null = null;
    let hovered: Element | null = null;
    const move = (m: PointerEvent) => {
      if (!ghost && Math.hypot(m.clientX - x0, m.clientY - y0) < DRAG_THRESHOLD_PX) return;
      if (!ghost) {
        ghost = source.cloneNode(true) as HTMLElement;
        ghost.classList.add('cal-drag-ghost');
        ghost.style.width = `${source.getBoundingClientRect().width}px`;
        document.body.appendChild(ghost);
        document.body.dataset.calendarDragging = item.kind;
      }
      // only the ghost moves (a transform); the grid is laid out again on the drop alone
      ghost.style.transform = `translate(${m.clientX + 8}px, ${m.clientY + 8}px)`;
      const target = (document.elementFromPoint(m.clientX, m.clientY)?.closest('[data-drop]') as HTMLElement | null) ?? null;
      if (target === hovered) return;
      hovered?.removeAttribute('data-drop-hover');
      target?.setAttribute('data-drop-hover', '');
      hovered = target;
    };
    const up = (u: PointerEvent) => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      if (!ghost) return;
      ghost.remove();
      delete document.body.dataset.calendarDragging;
      hovered?.removeAttribute('data-drop-hover');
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
