import type { ContactShape } from '../shapes';
import type { MenuItem } from './types';

export interface HolidayShape {
  id: string;
  date: string;
  name: string;
}

export interface MenuEventShape {
  id: string;
  title: string;
  meeting?: { url: string } | null;
  reminders?: number[];
  reminder?: number;
  linkedMessageId?: string;
}

const pad = (n: number) => String(n).padStart(2, '0');

/** The local calendar date of a moment, YYYY-MM-DD. */
export function localDay(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function dayMenuItems({
  date,
  contacts,
  manualHolidays,
}: {
  date: Date;
  contacts?: readonly ContactShape[];
  manualHolidays: readonly HolidayShape[];
}): MenuItem[] {
  const at = date.toISOString();
  const day = localDay(date);
  const holidays = manualHolidays.filter((h) => h.date === day);
  const items: MenuItem[] = [{ id: 'new-event', labelKey: 'calendar.new', icon: 'calendar', command: { kind: 'new-event', at } }];
  if (contacts && contacts.length > 0) {
    items.push({
      id: 'new-event-with',
      labelKey: 'menu.newEventWith',
      icon: 'contact',
      command: { kind: 'none' },
      submenu: contacts.map((c) => ({ id: `new-event-${c.id}`, text: c.name, command: { kind: 'new-event', at, contactId: c.id } })),
    });
  }
  items.push({ id: 'add-holiday', labelKey: 'menu.addHoliday', icon: 'flag', command: { kind: 'add-holiday', date: at } });
  if (holidays.length === 1) {
    items.push({
      id: 'delete-holiday',
      labelKey: 'menu.deleteHoliday',
      icon: 'trash',
      danger: true,
      command: { kind: 'delete-holiday', date: at, holidayId: holidays[0].id },
    });
  } else if (holidays.length > 1) {
    items.push({
      id: 'delete-holiday',
      labelKey: 'menu.deleteHoliday',
      count: holidays.length,
      icon: 'trash',
      danger: true,
      command: { kind: 'none' },
      submenu: holidays.map((h) => ({ id: `delete-holiday-${h.id}`, text: h.name, command: { kind: 'delete-holiday', date: at, holidayId: h.id } })),
    });
  }
  items.push({ id: 'zoom-day', labelKey: 'menu.zoomDay', icon: 'zoom', separatorBefore: true, command: { kind: 'zoom-day', date: at } });
  return items;
}

/** The month's one entry: a holiday on its first day at 00:00. */
export function monthMenuItems({ month }: { month: Date }): MenuItem[] {
  const first = new Date(month.getFullYear(), month.getMonth(), 1, 0, 0, 0, 0);
  return [{ id: 'add-holiday-month', labelKey: 'menu.addHolidayMonth', icon: 'flag', command: { kind: 'add-holiday', date: first.toISOString() } }];
}

const DEFAULT_REMINDER_MINUTES = 10;

/** The event's first reminder in minutes, or null when it has none (an empty list means none). */
export function firstReminder(event: Pick<MenuEventShape, 'reminders' | 'reminder'>): number | null {
  if (event.reminders) return event.reminders.length > 0 ? event.reminders[0] : null;
  if (event.reminder != null) return event.reminder;
  return DEFAULT_REMINDER_MINUTES;
}

export function eventMenuItems({
  event,
  occurrenceStart,
  occurrenceEnd,
  now = new Date(),
}: {
  event: MenuEventShape;
  occurrenceStart: string;
  occurrenceEnd: string;
  now?: Date;
}): MenuItem[] {
  const id = event.id;
  const url = event.meeting?.url;
  const items: MenuItem[] = [
    { id: 'edit-event', labelKey: 'calendar.edit', icon: 'edit', command: { kind: 'edit-event', id, occurrenceStart } },
    { id: 'duplicate-event', labelKey: 'menu.duplicateEvent', icon: 'duplicate', command: { kind: 'duplicate-event', id, occurrenceStart } },
  ];
  if (url) {
    items.push({ id: 'join-meeting', labelKey: 'calendar.joinMeeting', icon: 'link', separatorBefore: true, command: { kind: 'join-meeting', url } });
    items.push({ id: 'copy-meeting-link', labelKey: 'menu.copyMeetingLink', icon: 'copy', command: { kind: 'copy-text', text: url } });
  }
  if (firstReminder(event) != null && new Date(occurrenceEnd).getTime() > now.getTime()) {
    items.push({
      id: 'snooze-reminder',
      labelKey: 'menu.snoozeReminder',
      icon: 'snooze',
      separatorBefore: !url,
      command: { kind: 'snooze-reminder', eventId: id, occurrenceStart, occurrenceEnd },
    });
  }
  if (event.linkedMessageId) {
    items.push({ id: 'open-source-mail', labelKey: 'menu.openSourceMail', icon: 'mail', command: { kind: 'open-message', id: event.linkedMessageId } });
  }
  items.push({
    id: 'delete-event',
    labelKey: 'calendar.deleteEvent',
    icon: 'trash',
    danger: true,
    separatorBefore: true,
    command: { kind: 'delete-event', id, occurrenceStart },
  });
  return items;
}
