import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../model/settings';
import { message } from '../model/testkit';
import type { Settings } from '../model/types';
import { createAnnouncedList } from './announced';
import { unknownPresence } from './policy';
import { buildEventNoticePayload, messageNotice, type Notice } from './notice';
import { routeNotice, type NoticeServices } from './route';
import { sampleEventNotice } from './settings/samples';

const settings = (over: Partial<Settings> = {}): Settings => ({ ...defaultSettings, notifyArrivals: true, ...over });

function services(over: Partial<NoticeServices> = {}) {
  const shown: string[] = [];
  const s: NoticeServices = {
    desktop: () => true,
    notifyShow: async (p) => (shown.push(`window:${p.key}`), true),
    eventNotifyShow: async (p) => (shown.push(`event-window:${p.key}`), true),
    showSystem: async (n) => (shown.push(`system:${n.id}:${n.title}`), 'sent'),
    sessionLocked: async () => false,
    presence: () => null,
    readPresence: async () => unknownPresence,
    windowFocused: () => false,
    stack: { push: () => undefined },
    queue: { add: () => true },
    now: () => 7,
    ...over,
  };
  return { s, shown };
}

const event = (over: Partial<Settings> = {}): Notice => sampleEventNotice(settings(over), 'ev-1@2026-12-15T10:00:00.000Z:10', new Date('2026-12-15T09:50:00Z'));

describe('routing every kind of notice', () => {
  it.each([
    ['an event goes to its own window', event(), settings(), {}, 'desktop', ['event-window:event-ev-1@2026-12-15T10:00:00.000Z:10']],
    [
      'an event with the notice style turned off goes to the system',
      event(),
      settings({ calendarUseNotifyStyle: false }),
      {},
      'desktop',
      ['system:ev-1@2026-12-15T10:00:00.000Z:10:Revisión del sprint'],
    ],
    [
      'an event for the notification bar goes to the system',
      event(),
      settings({ calendarNotifySurface: 'system' }),
      {},
      'desktop',
      ['system:ev-1@2026-12-15T10:00:00.000Z:10:Revisión del sprint'],
    ],
    [
      'an event whose window fails falls back to the system',
      event(),
      settings(),
      { eventNotifyShow: async () => false },
      'desktop',
      ['system:ev-1@2026-12-15T10:00:00.000Z:10:Revisión del sprint'],
    ],
    [
      'an event the system refuses has failed',
      event(),
      settings({ calendarNotifySurface: 'system' }),
      { showSystem: async () => 'denied' as const },
      'failed',
      [],
    ],
    [
      'a letter while the session is locked goes to the system, not over the lock screen',
      messageNotice(message('a', { subject: 'Hola' }), settings({ notifyStyle: 'envelope' })),
      settings({ notifyStyle: 'envelope' }),
      { sessionLocked: async (): Promise<boolean> => true },
      'desktop',
      ['system:a:Hola'],
    ],
    [
      'an event while the session is locked goes to the system',
      event(),
      settings(),
      { sessionLocked: async (): Promise<boolean> => true },
      'desktop',
      ['system:ev-1@2026-12-15T10:00:00.000Z:10:Revisión del sprint'],
    ],
    [
      'a letter with another style goes to the notice window',
      { ...messageNotice(message('s'), settings({ notifyStyle: 'stamp' })) },
      settings({ notifyStyle: 'stamp' }),
      {},
      'desktop',
      ['window:msg-s'],
    ],
  ] as const)('%s', async (_, notice, s, over, answer, shown) => {
    const t = services(over as Partial<NoticeServices>);
    expect(await routeNotice(notice as Notice, s as Settings, t.s)).toBe(answer);
    expect(t.shown).toEqual(shown);
  });

  it('gives the event window its payload, and none without the event times', () => {
    const notice = event();
    const payload = buildEventNoticePayload(notice.content, settings({ calendarWeekStart: 0, notifyVolume: 0.3 }), 5000, 'chime')!;
    expect(payload).toMatchObject({
      key: 'event-ev-1@2026-12-15T10:00:00.000Z:10',
      reminderKey: 'ev-1@2026-12-15T10:00:00.000Z:10',
      title: 'Revisión del sprint',
      start: '2026-12-15T10:00:00.000Z',
      end: '2026-12-15T10:30:00.000Z',
      allDay: false,
      place: 'Sala grande',
      art: 'event',
      whenText: 'en 10 minutos',
      weekStart: 0,
      language: 'es',
      duration: 5000,
      sound: 'chime',
      volume: 0.3,
      width: 560,
    });
    expect(payload).not.toHaveProperty('icon');
    expect(buildEventNoticePayload({ ...notice.content, eventEnd: undefined }, settings(), 0, 'off')).toBeNull();
  });
});

describe('announce keys', () => {
  it('gives the forms of one Message-ID a single notice', () => {
    const list = createAnnouncedList(null);
    const forms = ['<Abc@X.test>', 'abc@x.test', ' <<ABC@x.TEST>> '].map((id, i) => message(`copy-${i}`, { remoteMessageId: id }));
    const fresh = list.notYetAnnounced(forms.slice(0, 1));
    list.markAnnounced(fresh);
    expect(list.notYetAnnounced(forms.slice(1))).toEqual([]);
    expect(list.read()).toEqual(['m:abc@x.test']);
  });
});
