import { useCallback, useRef, type PointerEvent as ReactPointerEvent } from 'react';
import { useMailApi } from '../port';
import { bandRect, bandSelection, movedEnough, pressStart } from './band';

/**
 * Rubber-band selection over an envelope grid. The rectangle is moved by writing its
 * style directly, so dragging never redraws the grid.
 */
export function useSelectionBand({ overEnvelopes = false } = {}) {
  const api = useMailApi();
  const bandRef = useRef<HTMLDivElement>(null);
  const state = useRef<{ start: { x: number; y: number }; shift: boolean; running: boolean; id: number } | null>(null);

  const draw = (start: { x: number; y: number }, point: { x: number; y: number }) => {
    const el = bandRef.current;
    if (!el) return;
    const r = bandRect(start, point);
    Object.assign(el.style, { display: 'block', left: `${r.x}px`, top: `${r.y}px`, width: `${r.width}px`, height: `${r.height}px` });
  };

  const startBand = useCallback(
    (e: ReactPointerEvent<HTMLElement>) => {
      // Events from portalled layers (menus, popovers) bubble here through React; they are not the table.
      if (e.button !== 0 || !e.currentTarget.contains(e.target as Node)) return;
      const mode = pressStart(e.target as Element, overEnvelopes);
      if (mode === 'none') return;
      state.current = { start: { x: e.clientX, y: e.clientY }, shift: e.shiftKey, running: mode === 'start', id: e.pointerId };
      if (mode === 'start') e.currentTarget.setPointerCapture?.(e.pointerId);
    },
    [overEnvelopes],
  );

  const moveBand = useCallback((e: ReactPointerEvent<HTMLElement>) => {
    const s = state.current;
    if (!s) return;
    const point = { x: e.clientX, y: e.clientY };
    if (!s.running) {
      if (!movedEnough(s.start, point)) return;
      s.running = true;
      e.currentTarget.setPointerCapture?.(e.pointerId);
    }
    if (movedEnough(s.start, point)) draw(s.start, point);
  }, []);

  const endBand = useCallback(
    (e: ReactPointerEvent<HTMLElement>) => {
      const s = state.current;
      state.current = null;
      if (bandRef.current) bandRef.current.style.display = 'none';
      if (!s) return;
      if (e.currentTarget.hasPointerCapture?.(s.id)) e.currentTarget.releasePointerCapture(s.id);
      if (!s.running) return;
      const point = { x: e.clientX, y: e.clientY };
      const store = api.getState();
      if (!movedEnough(s.start, point)) {
        store.clearSelection();
        return;
      }
      const band = bandRect(s.start, point);
      const tiles = Array.from(e.currentTarget.querySelectorAll<HTMLElement>('[data-message-drag]')).map((el) => {
        const r = el.getBoundingClientRect();
        return { id: el.dataset.messageDrag!, rect: { x: r.x, y: r.y, width: r.width, height: r.height } };
      });
      store.setSelection(bandSelection(band, tiles, store.selection, s.shift));
    },
    [api],
  );

  return { bandRef, startBand, moveBand, endBand };
}

/** A capture-phase click handler: Ctrl- or Meta-click toggles the envelope in the selection. */
export function ctrlClickSelect(toggle: (id: string) => void) {
  return (e: React.MouseEvent<HTMLElement>) => {
    if (!(e.ctrlKey || e.metaKey)) return;
    const el = (e.target as Element).closest<HTMLElement>('[data-message-drag]');
    if (!el?.dataset.messageDrag) return;
    e.stopPropagation();
    e.preventDefault();
    toggle(el.dataset.messageDrag);
  };
}
