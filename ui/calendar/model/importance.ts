// The colour of an event's importance, which the user may override per level.
import type { Priority, Settings } from '../../model/types';

export const importanceLevels: readonly Priority[] = ['low', 'normal', 'high', 'urgent'];

const houseColours: Record<Priority, string> = { low: '#7c8798', normal: '#1f9e8f', high: '#b8862b', urgent: '#c7362f' };

const HEX = /^#[0-9a-f]{3,8}$/i;

export function importanceColor(settings: Pick<Settings, never> & { calendarImportanceColors?: unknown }, importance: string | undefined): string {
  const level: Priority = importance && importance in houseColours ? (importance as Priority) : 'normal';
  const overrides = settings.calendarImportanceColors;
  const own = overrides && typeof overrides === 'object' ? (overrides as Record<string, unknown>)[level] : undefined;
  return typeof own === 'string' && HEX.test(own) ? own : houseColours[level];
}

/** The week start the grids use: 0 Sunday … 6 Saturday, anything else Monday. */
export function weekStartOf(settings: { calendarWeekStart?: unknown }): number {
  const n = settings.calendarWeekStart;
  return typeof n === 'number' && Number.isInteger(n) && n >= 0 && n <= 6 ? n : 1;
}
