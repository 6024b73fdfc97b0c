import { describe, expect, it } from 'vitest';
import { emptyMailbox } from '../model/mailbox';
import { testEnv } from '../store/testEnv';
import { mailboxWith, message } from '../model/testkit';
import { ambientCue } from './ambientSound';

const state = (pulse: number, openId: string | null, ambientSound: boolean, notifyVolume = 0.6) => ({
  ambientPulse: pulse,
  openId,
  mailbox: { settings: { ambientSound, notifyVolume } },
});

describe('the ambient sound of an opening envelope', () => {
  it.each([
    ['an envelope opens with the sound on', state(1, 'm1', true, 0.4), state(0, null, true), 0.4],
    ['the sound is off', state(1, 'm1', false), state(0, null, false), null],
    ['the sheet closes', state(2, null, true), state(1, 'm1', true), null],
    ['nothing opened (another change)', state(1, 'm1', true), state(1, 'm1', true), null],
    ['a volume out of range is held to 1', state(1, 'm1', true, 3), state(0, null, true), 1],
  ])('%s', (_name, now, before, expected) => {
    expect(ambientCue(now, before)).toBe(expected);
  });

  it("follows the store's open action", async () => {
    const t = testEnv(mailboxWith([message('m1')], { settings: { ...emptyMailbox().settings, ambientSound: true } }));
    await t.mail.getState().init();
    const cues: (number | null)[] = [];
    t.mail.subscribe((s, p) => cues.push(ambientCue(s, p)));
    t.mail.getState().open('m1');
    expect(cues.filter((c) => c !== null)).toEqual([0.6]);
  });
});
