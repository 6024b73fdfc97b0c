import { describe, expect, it, vi } from 'vitest';
import { defaultSettings } from '../model/settings';
import { message, person } from '../model/testkit';
import type { Message, Rule, Settings } from '../model/types';
import { announceKey, createAnnouncedList } from './announced';
import { buildNoticePayload, messageNotice, noticeStyleOf, systemNoticeOf } from './notice';
import { createNoticeStore } from './noticeStore';
import { arrivalDecision, arrivalsToAnnounce, muteState, returningDecision, unknownPresence, type Presence } from './policy';
import { QuietQueue } from './quietQueue';
import { announceArrivals, announceReturning, routeNotice, type NoticeServices } from './route';

const settings = (over: Partial<Settings> = {}): Settings => ({ ...defaultSettings, notifyArrivals: true, ...over });
const rule = (kind: 'mute' | 'notify', field: 'from' | 'thread', value: string, enabled = true): Rule => ({
  id: `rule-${kind}-${value}`,
  name: kind,
  enabled,
  conditions: [{ field, op: 'contains', value }],
  actions: [{ kind }],
});
const fromBoss = message('boss', { from: person('jefa@x.test', 'Jefa') });
const fromSpam = message('spam', { from: person('ofertas@spam.test', 'Ofertas') });
const vip = rule('notify', 'from', 'jefa@');
const muted = rule('mute', 'from', 'spam.test');

describe('arrivalsToAnnounce and arrivalDecision', () => {
  const present = (state: string): Presence => ({ state, app: null, source: 'shell' });
  const decide = (m: Message, s: Partial<Settings> = {}, rules: Rule[] = [], over: { presence?: Presence; focused?: boolean } = {}) =>
    arrivalDecision({ message: m, settings: settings(s), rules, presence: over.presence ?? unknownPresence, windowFocused: over.focused ?? false });

  it.each([
    ['an unread inbox message arrives', message('a'), {}, [], {}, 'deliver', 'arrived'],
    ['notices off drop everything', message('a'), { notifyArrivals: false }, [vip], {}, 'drop', 'master-off'],
    ['a muted sender is dropped', fromSpam, {}, [muted], {}, 'drop', 'muted'],
    ['mute beats notify', fromBoss, {}, [vip, rule('mute', 'thread', 'th-boss')], {}, 'drop', 'muted'],
    ['a disabled mute does not mute', fromSpam, {}, [rule('mute', 'from', 'spam.test', false)], {}, 'deliver', 'arrived'],
    ['do-not-disturb holds an ordinary sender', message('a'), { doNotDisturb: true }, [vip], {}, 'drop', 'dnd'],
    ['do-not-disturb lets a notify rule through', fromBoss, { doNotDisturb: true }, [vip], {}, 'deliver', 'arrived'],
    ['a read message is no arrival', message('a', { unread: false }), {}, [], {}, 'drop', 'not-an-arrival'],
    ['a message in a box is no arrival', message('a', { folder: 'box', boxId: 'box-1' }), {}, [], {}, 'drop', 'not-an-arrival'],
    ['a message outside the inbox is no arrival', message('a', { folder: 'archive' }), {}, [], {}, 'drop', 'not-an-arrival'],
    ['the focused window drops it', message('a'), {}, [], { focused: true }, 'drop', 'focus'],
    ['full screen queues it', message('a'), {}, [], { presence: present('fullscreen') }, 'queue', 'fullscreen'],
    ['presenting queues it', message('a'), {}, [], { presence: present('presentation') }, 'queue', 'fullscreen'],
    ['full screen without quiet mode delivers', message('a'), { notifyQuietFullscreen: false }, [], { presence: present('busy') }, 'deliver', 'arrived'],
  ] as const)('%s', (_, m, s, rules, over, deliver, reason) => {
    expect(decide(m, s, [...rules], over)).toEqual({ deliver, reason });
    expect(arrivalsToAnnounce([m], settings(s), [...rules])).toHaveLength(deliver === 'drop' && reason !== 'focus' ? 0 : 1);
  });

  it('announces returning mail even while the window has the focus', () => {
    expect(returningDecision({ message: message('a'), settings: settings(), rules: [], presence: unknownPresence })).toEqual({
      deliver: 'deliver',
      reason: 'arrived',
    });
  });

  it('tells a muted thread from a muted sender and a VIP', () => {
    expect(muteState(fromBoss, [vip, rule('mute', 'thread', 'th-boss')])).toEqual({ mutedThread: true, mutedSender: false, vip: true });
    expect(muteState(fromSpam, [muted])).toEqual({ mutedThread: false, mutedSender: true, vip: false });
  });
});

describe('announced list', () => {
  it('keys a server message by its Message-ID, else by its id, and keeps the last 400', () => {
    expect(announceKey(message('a', { remoteMessageId: ' <<Abc@X.Test>> ' }))).toBe('m:abc@x.test');
    expect(announceKey(message('a'))).toBe('i:a');
    const list = createAnnouncedList(null);
    const many = Array.from({ length: 405 }, (_, i) => message(`m${i}`));
    list.markAnnounced(many);
    expect(list.read()).toHaveLength(400);
    expect(list.notYetAnnounced([many[0], many[404]]).map((m) => m.id)).toEqual(['m0']);
  });

  it('reads a damaged stored value as empty and survives a refusing storage', () => {
    const broken = {
      getItem: () => '{"not":"a list"}',
      setItem: () => {
        throw new Error('full');
      },
    };
    const list = createAnnouncedList(broken);
    expect(list.read()).toEqual([]);
    expect(() => list.markAnnounced([message('a')])).not.toThrow();
    // Once the storage refused, the page keeps the list in memory and still knows 'a'.
    expect(list.notYetAnnounced([message('a'), message('b')]).map((m) => m.id)).toEqual(['b']);
  });
});

describe('quiet queue and in-app stack', () => {
  it('holds each message once, at most 20, and forgets them after six hours', () => {
    const queue = new QuietQueue();
    expect(queue.add(message('a'), 0)).toBe(true);
    expect(queue.add(message('a'), 1)).toBe(false);
    for (let i = 0; i < 20; i++) queue.add(message(`m${i}`), 10 + i);
    expect(queue.peek(100).map((e) => e.id)).toEqual(Array.from({ length: 20 }, (_, i) => `m${i}`));
    expect(queue.take(21_600_010)).toHaveLength(19);
    expect(queue.size).toBe(0);
  });

  it('keeps the newest notices up to the limit, one per key', () => {
    const stack = createNoticeStore();
    for (const id of ['a', 'b', 'c', 'b']) stack.getState().push(messageNotice(message(id), settings()), 2);
    expect(stack.getState().notices.map((n) => n.content.key)).toEqual(['msg-c', 'msg-b']);
  });
});

describe('notices', () => {
  it('reads the style from the settings with clamps', () => {
    const style = noticeStyleOf(
      settings({
        notifyStyle: 'postcard' as never,
        notifyScale: 'xl' as never,
        notifyDuration: 12,
        notifyStack: 0,
        notifyVolume: Number.NaN,
        notifyWax: 'url(x)',
      }),
    );
    expect(style).toMatchObject({ style: 'ball', width: 400, duration: 8000, stack: 1, volume: 0.6, wax: 'var(--wax)' });
  });

  it('words a returning message for the system and leaves absent fields out of the window payload', () => {
    const m = message('a', { subject: '  ', preview: ' Hola\n  mundo ', from: person('ana@x.test', '') });
    const notice = messageNotice(m, settings(), true);
    expect(systemNoticeOf(notice, settings())).toEqual({ title: '(sin asunto)', body: 'Vuelve · ana@x.test · Hola mundo' });
    expect(buildNoticePayload(notice)).toBeNull();
    const payload = buildNoticePayload(messageNotice(m, settings({ notifyStyle: 'envelope' })), 'en')!;
    expect(payload).toMatchObject({ id: 'a', key: 'msg-a', subject: '…', preview: 'Hola mundo', style: 'envelope', language: 'en' });
    expect(payload).not.toHaveProperty('returning');
  });
});

describe('routing', () => {
  function services(over: Partial<NoticeServices> = {}) {
    const pushed: string[] = [];
    const queued: string[] = [];
    const shown: string[] = [];
    const s: NoticeServices = {
      desktop: () => true,
      notifyShow: async (payload) => (shown.push(`window:${payload.key}`), true),
      eventNotifyShow: async (payload) => (shown.push(`event-window:${payload.key}`), true),
      sessionLocked: async () => false,
      showSystem: async (n) => (shown.push(`system:${n.id}`), 'sent'),
      presence: () => null,
      readPresence: vi.fn(async () => unknownPresence),
      windowFocused: () => false,
      stack: { push: (n) => void pushed.push(n.content.key) },
      queue: { add: (m) => (queued.push(m.id), true) },
      now: () => 1,
      ...over,
    };
    return { s, pushed, queued, shown };
  }
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it.each([
    ['the system style goes to a system notification', settings(), {}, 'desktop', ['system:a'], []],
    ['another style goes to the notice window', settings({ notifyStyle: 'envelope' }), {}, 'desktop', ['window:msg-a'], []],
    ['a failing notice window falls back to the system', settings({ notifyStyle: 'stamp' }), { notifyShow: async () => false }, 'desktop', ['system:a'], []],
    ['permission denied ends in the in-app stack', settings(), { showSystem: async () => 'denied' as const }, 'failed', [], ['msg-a']],
    ['outside the shell the notice is in-app', settings(), { desktop: () => false }, 'app', [], ['msg-a']],
  ])('%s', async (_, s, over, answer, shown, pushed) => {
    const t = services(over);
    expect(await routeNotice(messageNotice(message('a'), s), s, t.s)).toBe(answer);
    await announceArrivals([message('a')], s, [], t.s);
    await settle();
    expect(t.shown.filter((x) => x.endsWith('a'))).toEqual([...shown, ...shown]);
    expect(t.pushed).toEqual(pushed);
  });

  it('queues arrivals in full screen, drops them with the focus, but delivers returning ones', async () => {
    const quiet = services({ presence: () => ({ state: 'fullscreen', app: null, source: 'shell' }) });
    await announceArrivals([message('a'), message('b', { unread: false })], settings(), [], quiet.s);
    expect(quiet.queued).toEqual(['a']);
    const focused = services({ windowFocused: () => true });
    await announceArrivals([message('a')], settings(), [], focused.s);
    await announceReturning([message('r')], settings(), [], focused.s);
    await settle();
    expect(focused.shown).toEqual(['system:r']);
  });

  const present = (state: string): Presence => ({ state, app: null, source: 'shell' });
  it.each([
    ['a fresh quiet reading holds without asking again', present('fullscreen'), present('accepts'), {}, ['a'], [], 0],
    ['a fresh reading that accepts delivers without asking again', present('accepts'), present('fullscreen'), {}, [], ['system:a'], 0],
    ['a stale reading is replaced by a fresh one that holds', null, present('fullscreen'), {}, ['a'], [], 1],
    ['a stale reading is replaced by a fresh one that delivers', null, present('accepts'), {}, [], ['system:a'], 1],
    ['a presentation read fresh holds too', null, present('presentation'), {}, ['a'], [], 1],
    ['a reading that fails counts as unknown and delivers', null, new Error('shell gone'), {}, [], ['system:a'], 1],
    ['with quiet in full screen off the presence is not read', null, present('fullscreen'), { notifyQuietFullscreen: false }, [], ['system:a'], 0],
    ['with arrivals off nothing is read nor shown', null, present('fullscreen'), { notifyArrivals: false }, [], [], 0],
  ])('%s', async (_, cached, fresh, over, queued, shown, reads) => {
    const readPresence = vi.fn(() => (fresh instanceof Error ? Promise.reject(fresh) : Promise.resolve(fresh)));
    const t = services({ presence: () => cached, readPresence });
    await announceArrivals([message('a')], settings(over), [], t.s);
    await settle();
    expect(t.queued).toEqual(queued);
    expect(t.shown).toEqual(shown);
    expect(readPresence).toHaveBeenCalledTimes(reads);
  });

  it('decides only once the fresh reading is in, one reading for the whole batch', async () => {
    let answer: (presence: Presence) => void = () => undefined;
    const readPresence = vi.fn(() => new Promise<Presence>((resolve) => (answer = resolve)));
    const t = services({ readPresence });
    const routed = announceArrivals([message('a'), message('b')], settings(), [], t.s);
    await settle();
    expect(t.queued).toEqual([]);
    expect(t.shown).toEqual([]);
    answer(present('busy'));
    await routed;
    expect(t.queued).toEqual(['a', 'b']);
    expect(readPresence).toHaveBeenCalledTimes(1);
    await announceArrivals([], settings(), [], t.s);
    expect(readPresence).toHaveBeenCalledTimes(1);
  });
});
