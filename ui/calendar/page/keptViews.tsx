// The month and week grids stay mounted once shown, hidden (out of layout, effects paused) while
// another view is up: going back to one builds no elements and lays out only what shows again.
import { memo, useState, type ReactNode } from 'react';
import type { CalendarMode } from '../../model/calendarLayout';

export const KEPT_MODES = ['month', 'week'] as const;
export type KeptMode = (typeof KEPT_MODES)[number];

export const isKept = (mode: CalendarMode): mode is KeptMode => (KEPT_MODES as readonly string[]).includes(mode);

/** The kept views shown so far, always in the same order (month before week), whatever the order they were opened in. */
export function useShownViews(mode: CalendarMode): readonly KeptMode[] {
  const [shown, setShown] = useState<readonly KeptMode[]>(() => (isKept(mode) ? [mode] : []));
  if (isKept(mode) && !shown.includes(mode)) {
    const next = KEPT_MODES.filter((m) => m === mode || shown.includes(m));
    setShown(next);
    return next;
  }
  return shown;
}

/**
 * Draws `render()` while active. While hidden it keeps what it drew last and draws nothing again,
 * so a change made in another view (a step of the week, a new window) costs the hidden one nothing
 * until it shows.
 */
export const WhileShown = memo(
  function WhileShown({ render }: { active: boolean; render: () => ReactNode }) {
    return render();
  },
  (_, next) => !next.active,
);
