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

export function useDragSource(onDrop: (item: DragItem, target: string | null) => void) {
  const dropRef = useRef(onDrop);
  dropRef.current = onDrop;
  return useCallback(
    (item: DragItem) => ({
      onPointerDown(e: ReactPointerEvent<HTMLElement>) {
        if (e.button !== 0) return;
        const source = e.currentTarget;
        const x0 = e.clientX;
        const y0 = e.clientY;
        let ghost: HTMLElement | null = null;
        const move = (m: PointerEvent) => {
          if (!ghost && Math.hypot(m.clientX - x0, m.clientY - y0) < DRAG_THRESHOLD_PX) return;
          if (!ghost) {
            ghost = source.cloneNode(true) as HTMLElement;
            ghost.classList.add('cal-drag-ghost');
            ghost.style.width = `${source.getBoundingClientRect().width}px`;
            document.body.appendChild(ghost);
            document.body.dataset.calendarDragging = item.kind;
          }
          ghost.style.transform = `translate(${m.clientX + 8}px, ${m.clientY + 8}px)`;
          document.querySelectorAll('[data-drop-hover]').forEach((n) => n.removeAttribute('data-drop-hover'));
          const target = dropTargetAt(m.clientX, m.clientY);
          if (target) document.querySelector(`[data-drop="${CSS.escape(target)}"]`)?.setAttribute('data-drop-hover', '');
        };
        const up = (u: PointerEvent) => {
          window.removeEventListener('pointermove', move);
          window.removeEventListener('pointerup', up);
          if (!ghost) return;
          ghost.remove();
          delete document.body.dataset.calendarDragging;
          document.querySelectorAll('[data-drop-hover]').forEach((n) => n.removeAttribute('data-drop-hover'));
          // the click that ends a drag opens nothing
          const swallow = (c: MouseEvent) => c.stopPropagation();
          window.addEventListener('click', swallow, { capture: true, once: true });
          setTimeout(() => window.removeEventListener('click', swallow, { capture: true }), 0);
          dropRef.current(item, dropTargetAt(u.clientX, u.clientY));
        };
        window.addEventListener('pointermove', move);
        window.addEventListener('pointerup', up);
      },
    }),
    [],
  );
}

export type DragBind = ReturnType<ReturnType<typeof useDragSource>>;
