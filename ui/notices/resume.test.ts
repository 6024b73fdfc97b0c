import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings } from '../model/settings';
import { message, person } from '../model/testkit';
import type { Settings } from '../model/types';
import type { Presence } from './policy';
import { QuietQueue } from './quietQueue';
import { createQuietResume, resumePlanFor } from './resume';
import type { NoticeServices } from './route';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('resumePlanFor', () => {
  it.each([
    ['summary', 0, { mode: 'none', count: 0, shown: 0 }],
    ['summary', 4, { mode: 'summary', count: 4, shown: 0 }],
    ['something else', 2, { mode: 'summary', count: 2, shown: 0 }],
    ['resume', 3, { mode: 'resume', count: 3, shown: 3 }],
    ['resume', 5, { mode: 'summary', count: 5, shown: 0 }],
    ['drop', 2, { mode: 'none', count: 2, shown: 0 }],
  ])('%s with %i held', (mode, held, plan) => {
    expect(resumePlanFor(mode, held)).toEqual(plan);
  });
});

describe('resuming after full screen', () => {
  function rig(over: Partial<Settings> = {}, held = ['Ana', 'Bea', 'Ana', 'Caro']) {
    let settings: Settings = { ...defaultSettings, notifyArrivals: true, language: 'es', ...over };
    let presence: Presence = { state: 'fullscreen', app: null, source: 'shell' };
    const queue = new QuietQueue();
    held.forEach((name, i) =>
      queue.add(message(`m${i}`, { from: person(`${name.toLowerCase()}@x.test`, name), subject: i === 1 ? '' : `Asunto ${i}` }), Date.now()),
    );
    const asked: number[] = [];
    const reads: number[] = [];
    const shown: { at: number; key: string; sender: string; subject: string; count?: number }[] = [];
    const services: NoticeServices = {
      desktop: () => true,
      notifyShow: async () => false,
      eventNotifyShow: async () => false,
      sessionLocked: async () => false,
      presence: () => null,
      readPresence: async () => (reads.push(Date.now()), presence),
      showSystem: async () => (asked.push(Date.now()), 'denied'),
      windowFocused: () => false,
      now: () => Date.now(),
      queue,
      stack: {
        push: (n) => void shown.push({ at: Date.now(), key: n.content.key, sender: n.content.sender, subject: n.content.subject, count: n.content.count }),
      },
    };
    const resume = createQuietResume({
      settings: () => settings,
      take: () => queue.take(Date.now()),
      heldCount: () => queue.size,
      services,
      random: () => 0,
    });
    queue.onHeld(() => resume.update());
    resume.update();
    return {
      shown,
      asked,
      reads,
      queue,
      resume,
      set: (state: string) => {
        presence = { state, app: null, source: 'shell' };
      },
      change: (patch: Partial<Settings>) => {
        settings = { ...settings, ...patch };
        resume.update();
      },
    };
  }

  it('shows one summary 8 s after the user is back, naming up to three senders', async () => {
    const t = rig();
    await vi.advanceTimersByTimeAsync(3_000);
    t.set('accepts');
    await vi.advanceTimersByTimeAsync(3_000 + 7_900);
    expect(t.shown).toEqual([]);
    await vi.advanceTimersByTimeAsync(200);
    expect(t.shown).toEqual([expect.objectContaining({ sender: 'Ana · Bea · Caro', subject: 'Llegaron 4 correos', count: 4 })]);
    expect(t.queue.size).toBe(0);
  });

  it('a quiet reading before the 8 s cancels the resume', async () => {
    const t = rig();
    await vi.advanceTimersByTimeAsync(3_000);
    t.set('accepts');
    await vi.advanceTimersByTimeAsync(6_000);
    t.set('presentation');
    await vi.advanceTimersByTimeAsync(6_000);
    expect(t.shown).toEqual([]);
    expect(t.queue.size).toBe(4);
  });

  it('resumes two held arrivals as two cards 1.2 s apart, and drops them when asked to', async () => {
    const t = rig({ notifyResume: 'resume' }, ['Ana', 'Bea']);
    await vi.advanceTimersByTimeAsync(0);
    t.set('accepts');
    await vi.advanceTimersByTimeAsync(3_000 + 8_000 + 1_200);
    expect(t.shown.map((s) => [s.key, s.subject])).toEqual([
      ['resume-m0-0', 'Asunto 0'],
      ['resume-m1-1', '(sin asunto)'],
    ]);
    expect(t.asked[1] - t.asked[0]).toBe(1_200);

    const dropped = rig({ notifyResume: 'drop' });
    await vi.advanceTimersByTimeAsync(0);
    dropped.set('accepts');
    await vi.advanceTimersByTimeAsync(12_000);
    expect(dropped.shown).toEqual([]);
    expect(dropped.queue.size).toBe(0);
  });

  it('stops polling when quiet mode is turned off and keeps what it held', async () => {
    const t = rig();
    await vi.advanceTimersByTimeAsync(0);
    t.change({ notifyQuietFullscreen: false });
    t.set('accepts');
    await vi.advanceTimersByTimeAsync(30_000);
    expect(t.shown).toEqual([]);
    expect(t.queue.size).toBe(4);
  });

  it('reads the presence only while something is held, and again for the next arrival held', async () => {
    const t = rig({}, []);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.reads).toEqual([]);

    t.queue.add(message('late', { from: person('dora@x.test', 'Dora'), subject: 'Tarde' }), Date.now());
    await vi.advanceTimersByTimeAsync(3_000);
    expect(t.reads.length).toBeGreaterThan(0);
    t.set('accepts');
    await vi.advanceTimersByTimeAsync(3_000 + 8_000);
    expect(t.shown).toEqual([expect.objectContaining({ sender: 'Dora', count: 1 })]);
    const readsWhileHeld = t.reads.length;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.reads.length).toBe(readsWhileHeld);

    t.set('fullscreen');
    t.queue.add(message('later', { from: person('eva@x.test', 'Eva'), subject: 'Más tarde' }), Date.now());
    await vi.advanceTimersByTimeAsync(3_000);
    expect(t.reads.length).toBeGreaterThan(readsWhileHeld);
    t.set('accepts');
    await vi.advanceTimersByTimeAsync(3_000 + 8_000);
    expect(t.shown.map((s) => s.sender)).toEqual(['Dora', 'Eva']);
  });

  it('shows what was held once the user is back even when the first reading is not quiet', async () => {
    const t = rig({}, ['Ana']);
    t.set('accepts');
    await vi.advanceTimersByTimeAsync(8_000 + 100);
    expect(t.shown).toEqual([expect.objectContaining({ sender: 'Ana', count: 1 })]);
    expect(t.queue.size).toBe(0);
  });
});
