// The calendar's first view worked out ahead, while the window is idle: its occurrences (kept in
// the window cache), grouped by day for the month or laid out in columns for the week and day.
// Opening the calendar then finds them done, as going back to a view does.
import { startOfDay, viewWindow, weekDays, type CalendarMode } from '../../model/calendarLayout';
import { defaultSettings } from '../../model/settings';
import { weekStartOf } from '../model/importance';
import { dayGroups } from './dayGroups';
import { hourColumns } from './hourColumns';
import type { CalendarState } from './port';
import { occurrencesMemo } from './useOccurrences';

const MODES: readonly string[] = ['year', 'month', 'week', 'day', 'agenda'];

export function warmCalendar(state: Pick<CalendarState, 'mailbox' | 'accountId' | 'calendarMode' | 'calendarAnchor'>, now = new Date()): void {
  const events = state.mailbox?.events;
  if (!events) return;
  // as the page reads them: an unknown mode is the month, the selected day is today
  const mode = (MODES.includes(state.calendarMode) ? state.calendarMode : 'month') as CalendarMode;
  const anchor = new Date(state.calendarAnchor);
  const today = startOfDay(now);
  const weekStart = weekStartOf(state.mailbox?.settings ?? defaultSettings);
  const w = viewWindow(mode, anchor, today, weekStart, today);
  const items = occurrencesMemo(events, state.accountId, w.from, w.to);
  if (mode === 'month') dayGroups(items);
  else if (mode === 'week') hourColumns(items, weekDays(anchor, weekStart));
  else if (mode === 'day') hourColumns(items, [today]);
}
