import { Repeat, Video } from 'lucide-react';
import type { OccurrenceItem } from '../../model/calendarLayout';
import { timeText } from '../../model/eventDraft';
import type { Settings } from '../../model/settings';
import { importanceColor } from '../model/importance';
import type { DragBind } from './drag';
import { EventMenu } from '../../views/menus/EventMenu';
import type { PageActions } from './pageActions';

const hhmm = (iso: string) => timeText(new Date(iso));

export function EventChip({ item, settings, actions, drag }: { item: OccurrenceItem; settings: Settings; actions: PageActions; drag?: DragBind }) {
  const { event, occurrence } = item;
  return (
    <EventMenu
      event={event}
      occurrenceStart={occurrence.start}
      occurrenceEnd={occurrence.end}
      onEdit={actions.editAt}
      onDuplicate={actions.duplicate}
      onDelete={actions.remove}
    >
      <button
        type="button"
        className="cal-chip"
        title={event.title}
        data-event-id={event.id}
        style={{ ['--chip-bar' as string]: importanceColor(settings, event.importance), ['--chip-tint' as string]: event.tint }}
        onClick={(e) => {
          e.stopPropagation();
          actions.edit(event, occurrence);
        }}
        onDoubleClick={(e) => e.stopPropagation()}
        {...(drag && !occurrence.recurrent && !event.recurrence ? drag : {})}
      >
        {occurrence.recurrent && <Repeat size={10} aria-hidden="true" />}
        {event.meeting && <Video size={10} aria-hidden="true" />}
        {!event.allDay && <span className="cal-chip__time">{hhmm(occurrence.start)}</span>}
        <span className="cal-chip__title">{event.title}</span>
      </button>
    </EventMenu>
  );
}
