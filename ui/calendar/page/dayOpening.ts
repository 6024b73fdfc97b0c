// Opening a day from a month cell: the cell plays its 300 ms opening first, then the day view
// comes; at once when the user prefers reduced motion.
import { useCallback, useEffect, useRef, useState } from 'react';
import { dayKey } from '../../model/calendarLayout';

export const DAY_OPENING_MS = 300;

const reducedMotion = () => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;

export function useDayOpening(openDay: (day: Date) => void): { key: string | null; open(day: Date): void } {
  const [key, setKey] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const openRef = useRef(openDay);
  openRef.current = openDay;
  // leaving the view (or hiding it) drops the opening, so the cell is whole when it shows again
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
      setKey(null);
    },
    [],
  );
  const open = useCallback((day: Date) => {
    if (reducedMotion()) return openRef.current(day);
    // a second request while one plays is the same opening
    if (timer.current) return;
    setKey(dayKey(day));
    timer.current = setTimeout(() => {
      timer.current = null;
      setKey(null);
      openRef.current(day);
    }, DAY_OPENING_MS);
  }, []);
  return { key, open };
}
