// The month and week grids stay mounted, hidden (out of layout, effects paused) while another view
// is up: the one not shown is drawn hidden at first, so going to either builds no elements and
// lays out only what shows.
import { memo, type ReactNode } from 'react';
import type { CalendarMode } from '../../model/calendarLayout';

export const KEPT_MODES = ['month', 'week'] as const;
export type KeptMode = (typeof KEPT_MODES)[number];

export const isKept = (mode: CalendarMode): mode is KeptMode => (KEPT_MODES as readonly string[]).includes(mode);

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
