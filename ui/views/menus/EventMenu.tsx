import type { ReactElement } from 'react';
import { openExternalUrl } from '../../bridge/bridge';
import type { Event } from '../../model/types';
import { showToast, useMailApi, useTexts } from '../port';
import { eventMenuItems } from './calendarMenus';
import { copyWithToast } from './copy';
import { MenuSurface } from './MenuSurface';
import type { MenuCommand } from './types';

export interface EventMenuProps {
  event: Event;
  occurrenceStart: string;
  occurrenceEnd: string;
  onEdit(event: Event, occurrenceStart: string): void;
  onDuplicate(event: Event, occurrenceStart: string): void;
  onDelete(event: Event, occurrenceStart: string): void;
  children: ReactElement;
}

export type EventMenuHandlers = Pick<EventMenuProps, 'onEdit' | 'onDuplicate' | 'onDelete'>;

/** What an event menu's command does, for the event with this id as the mailbox holds it now. */
export function useEventMenuCommand({ onEdit, onDuplicate, onDelete }: EventMenuHandlers) {
  const api = useMailApi();
  const { t } = useTexts();
  return async (eventId: string, c: MenuCommand) => {
    const s = api.getState();
    const current = (s.mailbox?.events as Event[] | undefined)?.find((e) => e.id === eventId);
    if (!current) return;
    if (c.kind === 'edit-event') onEdit(current, c.occurrenceStart);
    else if (c.kind === 'duplicate-event') onDuplicate(current, c.occurrenceStart);
    else if (c.kind === 'delete-event') onDelete(current, c.occurrenceStart);
    else if (c.kind === 'join-meeting') void openExternalUrl(c.url);
    else if (c.kind === 'copy-text') void copyWithToast(c.text, t);
    else if (c.kind === 'open-message') {
      s.setPage('mail');
      s.open(c.id);
    } else if (c.kind === 'snooze-reminder') {
      const snoozed = s.snoozeOccurrence ? await Promise.resolve(s.snoozeOccurrence(c.eventId, c.occurrenceStart, c.occurrenceEnd)).catch(() => false) : false;
      if (snoozed) showToast({ tone: 'success', title: t('menu.reminderSnoozed'), description: current.title });
      else showToast({ tone: 'error', title: t('menu.reminderFailed') });
    }
  };
}

export function EventMenu({ event, occurrenceStart, occurrenceEnd, onEdit, onDuplicate, onDelete, children }: EventMenuProps) {
  const command = useEventMenuCommand({ onEdit, onDuplicate, onDelete });
  return (
    <MenuSurface surface="event" items={eventMenuItems({ event, occurrenceStart, occurrenceEnd })} onCommand={(c) => void command(event.id, c)}>
      {children}
    </MenuSurface>
  );
}
