// The sample notices of the notification settings: the live sample card and the two tests.
import { format } from 'date-fns';
import { lookupText, translate } from '../../i18n/lookup';
import type { Settings } from '../../model/types';
import { languageOfSettings, noticeStyleOf, type Notice } from '../notice';

export const SAMPLE_SENDER = 'Lucía Ferrer';

/** One summary of one message, drawn as the current settings draw it. */
export function sampleNotice(settings: Settings, key = 'sample', now = new Date()): Notice {
  const language = languageOfSettings(settings);
  return {
    notice: noticeStyleOf(settings, undefined, now),
    content: {
      key,
      kind: 'summary',
      messageId: null,
      sender: SAMPLE_SENDER,
      subject: lookupText(language, 'settings.notifySampleTitle'),
      preview: lookupText(language, 'settings.notifySamplePreview'),
      hue: null,
      count: 1,
    },
  };
}

/** A calendar reminder for an accepted sample meeting 10 minutes from now, due now. */
export function sampleEventNotice(settings: Settings, reminderKey: string, now = new Date()): Notice {
  const language = languageOfSettings(settings);
  const start = new Date(now.getTime() + 10 * 60_000);
  const end = new Date(start.getTime() + 30 * 60_000);
  const place = lookupText(language, 'settings.calendarTestLocation');
  const look = noticeStyleOf(settings, undefined, now);
  const sound = settings.calendarSound && settings.calendarSound !== 'general' ? (settings.calendarSound as Notice['notice']['sound']) : look.sound;
  const minutes = Math.max(0, Math.round((start.getTime() - now.getTime()) / 60_000));
  const when =
    minutes === 0
      ? lookupText(language, 'notify.now')
      : minutes === 1
        ? lookupText(language, 'notify.inMinute')
        : translate(language, 'notify.inMinutes', { n: minutes });
  return {
    notice: { ...look, sound },
    content: {
      key: `event-${reminderKey}`,
      kind: 'event',
      messageId: null,
      sender: lookupText(language, 'notify.calendar'),
      subject: lookupText(language, 'settings.calendarTestTitle'),
      preview: [`${format(start, 'HH:mm')} – ${format(end, 'HH:mm')}`, place, 'Google Meet'].join(' · '),
      hue: null,
      when,
      eventId: 'ev-test',
      occurrenceStart: start.toISOString(),
      occurrenceEnd: end.toISOString(),
      eventStart: start.toISOString(),
      eventEnd: end.toISOString(),
      eventAllDay: false,
      eventPlace: place,
      eventDetail: 'https://meet.google.com/abc-defg-hij',
      eventArt: settings.calendarNoticeArt ?? 'event',
      reminderKey,
    },
  };
}
