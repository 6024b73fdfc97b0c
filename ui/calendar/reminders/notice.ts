// A fired reminder as a notice of kind "event".
import { lookupText, translate, type Language } from '../../i18n/lookup';
import type { Event, Settings } from '../../model/types';
import { noticeStyleOf, type Notice, type NoticeContent } from '../../notices/notice';
import { meetingProviderLabel } from '../model/meeting';
import type { Reminder } from './engine';

/** What an event notice carries besides a message notice's fields. */
export interface EventNoticeFields {
  eventId: string;
  eventIcon?: string;
  occurrenceStart: string;
  occurrenceEnd: string;
  eventStart: string;
  eventEnd: string;
  eventAllDay: boolean;
  eventPlace?: string;
  eventDetail?: string;
  eventArt: Settings['calendarNoticeArt'];
  reminderKey: string;
}

const pad = (n: number) => String(n).padStart(2, '0');
const clock = (iso: string) => {
  const d = new Date(iso);
  return `${pad(d.getHours())}:${pad(d.getMinutes())}`;
};

export function reminderTimeLine(reminder: Reminder, event: Event, language: Language): string {
  const time = event.allDay ? lookupText(language, 'calendar.allDay') : `${clock(reminder.occurrenceStart)} – ${clock(reminder.occurrenceEnd)}`;
  const meeting = event.meeting ? meetingProviderLabel(event.meeting.provider, language) : '';
  return [time, event.location?.trim() ?? '', meeting].filter(Boolean).join(' · ');
}

export function minutesText(start: string, now: Date, language: Language): string {
  const minutes = Math.max(0, Math.round((Date.parse(start) - now.getTime()) / 60_000));
  if (minutes === 0) return lookupText(language, 'notify.now');
  if (minutes === 1) return lookupText(language, 'notify.inMinute');
  return translate(language, 'notify.inMinutes', { n: minutes });
}

export function reminderNotice(reminder: Reminder, event: Event, settings: Settings, language: Language, now = new Date()): Notice {
  const style = noticeStyleOf(settings, undefined, now);
  const sound = settings.calendarSound && settings.calendarSound !== 'general' ? settings.calendarSound : style.sound;
  const content: NoticeContent & EventNoticeFields = {
    key: `event-${reminder.key}`,
    kind: 'event',
    messageId: null,
    sender: lookupText(language, 'notify.calendar'),
    subject: event.title,
    preview: reminderTimeLine(reminder, event, language),
    when: minutesText(reminder.occurrenceStart, now, language),
    hue: null,
    eventId: event.id,
    ...(event.icon ? { eventIcon: event.icon } : {}),
    occurrenceStart: reminder.occurrenceStart,
    occurrenceEnd: reminder.occurrenceEnd,
    eventStart: reminder.occurrenceStart,
    eventEnd: reminder.occurrenceEnd,
    eventAllDay: event.allDay,
    ...(event.location ? { eventPlace: event.location } : {}),
    ...(event.description ? { eventDetail: event.description } : {}),
    eventArt: settings.calendarNoticeArt ?? 'event',
    reminderKey: reminder.key,
  };
  return { notice: { ...style, sound: sound as Settings['notifySound'] }, content };
}
