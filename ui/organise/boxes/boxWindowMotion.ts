// The box window's way in and out: it grows out of its box on the desk, shows empty tiles
// until it has grown, and on closing runs back into the box before it goes.
import { useEffect, useLayoutEffect, useState, type RefObject } from 'react';
import { flyFrom, type Rect } from '../../views/envelope/geometry';
import { prefersReducedMotion } from '../../views/envelope/motion';

export const OPENING_MS = 520;
export const CLOSING_MS = 420;
export const PLACEHOLDER_TILES = 8;

type Fly = { x: number; y: number; scale: number };

export interface BoxWindowMotion {
  /** The box drawn: the open one, or the one still closing. */
  boxId: string | null;
  closing: boolean;
  fly: Fly | null;
  /** Whether the opening has finished (placeholders give way to the mail). */
  settled: boolean;
  reduced: boolean;
  opened(): void;
}

export function useBoxWindowMotion(openBoxId: string | null, origin: Rect | null, frame: RefObject<HTMLElement | null>): BoxWindowMotion {
  const reduced = prefersReducedMotion();
  const [shownId, setShownId] = useState<string | null>(openBoxId);
  const [fly, setFly] = useState<Fly | null>(null);
  const [settled, setSettled] = useState(true);

  // The store forgets the origin on closing; the last one is kept to run back to it.
  useLayoutEffect(() => {
    if (!openBoxId) return;
    setShownId(openBoxId);
    const rect = frame.current?.getBoundingClientRect();
    const target = rect && rect.width ? { x: rect.x, y: rect.y, width: rect.width, height: rect.height } : { x: 0, y: 0, width: 1440, height: 900 };
    setFly(origin ? flyFrom(origin, target) : null);
    setSettled(reduced);
    if (reduced) return;
    const timer = window.setTimeout(() => setSettled(true), OPENING_MS);
    return () => window.clearTimeout(timer);
  }, [openBoxId, origin, frame, reduced]);

  useEffect(() => {
    if (openBoxId || !shownId) return;
    const timer = window.setTimeout(() => setShownId(null), reduced ? 0 : CLOSING_MS);
    return () => window.clearTimeout(timer);
  }, [openBoxId, shownId, reduced]);

  return {
    boxId: openBoxId ?? shownId,
    closing: !openBoxId && shownId !== null,
    fly,
    settled,
    reduced,
    opened: () => setSettled(true),
  };
}
