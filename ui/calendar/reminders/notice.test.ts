import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../../model/settings';
import { event, local } from '../model/testEvents';
import { dueReminders } from './engine';
import { minutesText, reminderNotice } from './notice';

const at = (h: number, m: number) => new Date(local(2026, 1, 7, h, m));

describe('reminder notices', () => {
  const ev = event({ location: 'Sala 2', meeting: { provider: 'meet', url: 'https://meet.google.com/abc-defg-hij' }, description: 'Orden', icon: 'coffee' });
  const [reminder] = dueReminders([ev], at(9, 0), at(9, 55), new Set());

  it('says when, where and how, and carries the event', () => {
    const notice = reminderNotice(reminder, ev, { ...defaultSettings, calendarSound: 'bell', calendarNoticeArt: 'table' }, 'es', at(9, 50));
    expect(notice.notice.sound).toBe('bell');
    expect(notice.content).toMatchObject({
      key: `event-${reminder.key}`,
      kind: 'event',
      messageId: null,
      sender: 'Calendario',
      subject: 'Reunión',
      preview: '10:00 – 11:00 · Sala 2 · Google Meet',
      when: 'en 10 minutos',
      hue: null,
      eventId: 'ev-1',
      eventIcon: 'coffee',
      eventStart: reminder.occurrenceStart,
      eventAllDay: false,
      eventPlace: 'Sala 2',
      eventDetail: 'Orden',
      eventArt: 'table',
      reminderKey: reminder.key,
    });
  });

  it('keeps the general sound and says all day in English', () => {
    const day = event({ allDay: true, start: local(2026, 1, 7), end: local(2026, 1, 8) });
    const [r] = dueReminders([day], at(-1, 0), at(0, 0), new Set());
    const notice = reminderNotice(r, day, { ...defaultSettings, calendarSound: 'general' }, 'en', at(0, 0));
    expect(notice.notice.sound).toBe(defaultSettings.notifySound);
    expect([notice.content.preview, notice.content.when, notice.content.sender]).toEqual(['All day', 'now', 'Calendar']);
  });

  it.each([
    [at(10, 5), 'ahora'],
    [at(9, 59), 'en 1 minuto'],
    [at(9, 29), 'en 31 minutos'],
  ])('at %s the start is %s', (now, text) => {
    expect(minutesText(local(2026, 1, 7, 10), now, 'es')).toBe(text);
  });
});
