import type { OccurrenceItem } from '../../model/calendarLayout';
import { durationLabel, minutesBetween, timeText } from '../../model/eventDraft';

/** "Todo el día", or "09:00 – 10:30 · 1 h 30 min". */
export function occurrenceTimeLabel({ event, occurrence }: OccurrenceItem, t: (key: string) => string): string {
  if (event.allDay) return t('calendar.allDay');
  const start = new Date(occurrence.start);
  const end = new Date(occurrence.end);
  return `${timeText(start)} – ${timeText(end)} · ${durationLabel(minutesBetween(start, end))}`;
}
