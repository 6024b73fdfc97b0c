// The look of the calendar's grid: paper, first weekday and the colour of each importance.
import type { ImportanceColours, Settings } from '../../model/settings';
import type { Priority } from '../../model/types';

export const calendarStyles: readonly Settings['calendarStyle'][] = ['clasico', 'papel', 'tinta'];

/** The seven weekdays from Monday, as the week-start setting stores them (0 Sunday … 6 Saturday). */
export function weekStartChoices(language: string): { value: number; label: string }[] {
  // 5 January 2026 is a Monday.
  return [1, 2, 3, 4, 5, 6, 0].map((value) => ({
    value,
    label: new Date(2026, 0, 4 + (value === 0 ? 7 : value), 12).toLocaleDateString(language, { weekday: 'long' }),
  }));
}

export function importanceColoursWith(colours: ImportanceColours | undefined, level: Priority, colour: string): ImportanceColours {
  const current = colours ?? {};
  return current[level] === colour ? current : { ...current, [level]: colour };
}

/** A stored colour as a colour field shows it: "#rgb" spelled out, an alpha part dropped, anything else the fallback. */
export function colourFieldValue(colour: string | undefined, fallback: string): string {
  const c = (colour ?? '').trim().toLowerCase();
  if (/^#[0-9a-f]{6}([0-9a-f]{2})?$/.test(c)) return c.slice(0, 7);
  if (/^#[0-9a-f]{3,4}$/.test(c)) return `#${[...c.slice(1, 4)].map((x) => x + x).join('')}`;
  return fallback;
}
