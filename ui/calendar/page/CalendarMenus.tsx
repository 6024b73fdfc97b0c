// One context menu for a whole view: what was pressed (an event's chip or block, else a day) picks
// the entries when the menu opens, so the grid carries no menu of its own per day or per event.
import { cloneElement, useState, type KeyboardEvent, type MouseEvent, type ReactElement } from 'react';
import { dateOfKey } from '../../model/calendarLayout';
import type { Contact, Event } from '../../model/types';
import { dayMenuItems, eventMenuItems } from '../../views/menus/calendarMenus';
import { useDayMenuCommand, useManualHolidays } from '../../views/menus/DayMenu';
import { useEventMenuCommand } from '../../views/menus/EventMenu';
import { MenuSurface } from '../../views/menus/MenuSurface';
import { blockOccurrenceAt } from './blockOccurrences';
import type { PageActions } from './pageActions';
import { useCalendarApi } from './port';

type MenuTarget = { kind: 'event'; event: Event; start: string; end: string } | { kind: 'day'; date: Date } | null;

/** The attributes an event's chip carries for the menu (an hour grid's block is found by `blockOccurrenceAt`). */
export const occurrenceMenuAttributes = (eventId: string, start: string, end: string) => ({
  'data-event-id': eventId,
  'data-occurrence-start': start,
  'data-occurrence-end': end,
});

/** What a press on `el` opens the menu for: an event (by the store's latest copy of it), a day, or nothing. */
export function menuTargetOf(el: Element | null, events: readonly Event[]): MenuTarget {
  const block = blockOccurrenceAt(el);
  if (block) {
    const event = events.find((e) => e.id === block.event.id);
    if (event) return { kind: 'event', event, start: block.occurrence.start, end: block.occurrence.end };
  }
  const occurrence = el?.closest<HTMLElement>('[data-occurrence-start]');
  if (occurrence) {
    const event = events.find((e) => e.id === occurrence.dataset.eventId);
    if (event) return { kind: 'event', event, start: occurrence.dataset.occurrenceStart!, end: occurrence.dataset.occurrenceEnd! };
  }
  const day = el?.closest<HTMLElement>('[data-day]')?.dataset.day;
  return day ? { kind: 'day', date: dateOfKey(day) } : null;
}

export interface CalendarMenusProps {
  contacts: readonly Contact[];
  actions: PageActions;
  /** The hour grids make events at the day's midnight as it is; the month moves it to 10:00. */
  keepTime?: boolean;
  children: ReactElement<{ onContextMenuCapture?: (e: MouseEvent) => void; onKeyDown?: (e: KeyboardEvent) => void }>;
}

export function CalendarMenus({ contacts, actions, keepTime = false, children }: CalendarMenusProps) {
  const api = useCalendarApi();
  const manualHolidays = useManualHolidays();
  const [target, setTarget] = useState<MenuTarget>(null);
  const eventCommand = useEventMenuCommand({ onEdit: actions.editAt, onDuplicate: actions.duplicate, onDelete: actions.remove });
  const dayCommand = useDayMenuCommand({
    onNew: (at, contact) => actions.create(at, { contact, keepTime }),
    onZoom: actions.openDay,
    onAddHoliday: actions.addHoliday,
  });
  const items =
    target?.kind === 'event'
      ? eventMenuItems({ event: target.event, occurrenceStart: target.start, occurrenceEnd: target.end })
      : target?.kind === 'day'
        ? dayMenuItems({ date: target.date, contacts, manualHolidays })
        : [];
  const surface = cloneElement(children, {
    onContextMenuCapture: (e: MouseEvent) => setTarget(menuTargetOf(e.target as Element, api.getState().mailbox?.events ?? [])),
    onKeyDown: (e: KeyboardEvent) => {
      children.props.onKeyDown?.(e);
      if (e.defaultPrevented || !(e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey))) return;
      // from the keyboard the menu opens beside the focused chip or day, as a right click on it would
      const el = (e.target as Element).closest('.cal-block, [data-occurrence-start], [data-day]');
      if (!el) return;
      e.preventDefault();
      e.stopPropagation();
      const r = el.getBoundingClientRect();
      el.dispatchEvent(
        new window.MouseEvent('contextmenu', {
          bubbles: true,
          cancelable: true,
          clientX: r.left + Math.min(r.width / 2, 140),
          clientY: r.top + Math.min(r.height - 6, 22),
          button: 2,
        }),
      );
    },
  });
  return (
    <MenuSurface
      surface={target?.kind ?? 'calendar'}
      items={items}
      onCommand={(c) => {
        if (target?.kind === 'event') void eventCommand(target.event.id, c);
        else if (target?.kind === 'day') dayCommand(c);
      }}
    >
      {surface}
    </MenuSurface>
  );
}
