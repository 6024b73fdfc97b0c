import { memo } from 'react';
import type { OccurrenceItem } from '../../model/calendarLayout';
import { timeText } from '../../model/eventDraft';
import type { Settings } from '../../model/settings';
import { importanceColor } from '../model/importance';
import { calendarMark } from './CalendarMark';
import { occurrenceMenuAttributes } from './CalendarMenus';
import { chipColours } from './colourClasses';
import type { PageActions } from './pageActions';

const hhmm = (iso: string) => timeText(new Date(iso));

/**
 * An occurrence as a chip. Its repeat and meeting marks are one-path SVGs rather than the icon set's
 * components: a busy month draws over a hundred of them. Its menu is the view's (from the data attributes); a chip that may be
 * dragged says so with `data-drag-occurrence`, and the view starts the drag.
 */
export const EventChip = memo(function EventChip({
  item,
  settings,
  actions,
  draggable = false,
}: {
  item: OccurrenceItem;
  settings: Settings;
  actions: PageActions;
  draggable?: boolean;
}) {
  const { event, occurrence } = item;
  return (
    <button
      type="button"
      className={`cal-chip ${chipColours(importanceColor(settings, event.importance), event.tint)}`}
      title={event.title}
      {...occurrenceMenuAttributes(event.id, occurrence.start, occurrence.end)}
      data-drag-occurrence={draggable && !occurrence.recurrent && !event.recurrence ? occurrence.id : undefined}
      onClick={(e) => {
        e.stopPropagation();
        actions.edit(event, occurrence);
      }}
      onDoubleClick={(e) => e.stopPropagation()}
    >
      {occurrence.recurrent && calendarMark('repeat')}
      {event.meeting && calendarMark('meeting')}
      {!event.allDay && <span className="cal-chip__time">{hhmm(occurrence.start)}</span>}
      <span className="cal-chip__title">{event.title}</span>
    </button>
  );
});
