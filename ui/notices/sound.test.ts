// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { playNoticeSound, resetNoticeAudio, unlockNoticeAudio } from './sound';

/** An audio output that writes down what is built on it. */
class RecordingAudio {
  static made: RecordingAudio[] = [];
  state: 'suspended' | 'running' = 'suspended';
  sampleRate = 8000;
  currentTime = 0;
  destination = {};
  built: string[] = [];
  constructor() {
    RecordingAudio.made.push(this);
  }
  resume() {
    this.state = 'running';
    return Promise.resolve();
  }
  suspend() {
    this.state = 'suspended';
    return Promise.resolve();
  }
  private node(kind: string) {
    this.built.push(kind);
    const param = () => ({ value: 0, setValueAtTime() {}, exponentialRampToValueAtTime() {} });
    return { connect() {}, start() {}, stop() {}, gain: param(), frequency: param(), Q: param(), type: '', buffer: null };
  }
  createOscillator() {
    return this.node('oscillator');
  }
  createGain() {
    return this.node('gain');
  }
  createBiquadFilter() {
    return this.node('filter');
  }
  createBufferSource() {
    return this.node('noise');
  }
  createBuffer(_channels: number, length: number) {
    return { getChannelData: () => new Float32Array(length) };
  }
}

const win = window as unknown as { AudioContext?: unknown };

afterEach(() => {
  resetNoticeAudio();
  RecordingAudio.made = [];
  delete win.AudioContext;
});

describe('notice sounds', () => {
  it('builds no audio output, and so no oscillator, before a gesture unlocked it', async () => {
    win.AudioContext = RecordingAudio;
    playNoticeSound('chime', 0.8);
    expect(RecordingAudio.made).toHaveLength(0);
    unlockNoticeAudio();
    await Promise.resolve();
    playNoticeSound('chime', 0.8);
    expect(RecordingAudio.made).toHaveLength(1);
    expect(RecordingAudio.made[0].built.filter((k) => k === 'oscillator')).toHaveLength(2);
  });

  it.each([
    ['off', 0.6, []],
    ['chime', 0, []],
    ['paper', 0.5, ['noise']],
    ['knock', 0.5, ['oscillator', 'noise']],
    ['anything', 0.5, ['oscillator', 'noise']],
  ])('%s at %d plays %j', async (sound, volume, sources) => {
    win.AudioContext = RecordingAudio;
    unlockNoticeAudio();
    await Promise.resolve();
    playNoticeSound(sound, volume);
    expect(RecordingAudio.made[0].built.filter((k) => k === 'oscillator' || k === 'noise')).toEqual(sources);
  });

  it('stays silent while the output is still suspended', () => {
    win.AudioContext = class extends RecordingAudio {
      resume() {
        return Promise.resolve();
      }
    };
    unlockNoticeAudio();
    playNoticeSound('chime', 1);
    expect(RecordingAudio.made[0].built).toEqual([]);
  });

  it('rests the output a moment after the last sound, and wakes it for the next', async () => {
    vi.useFakeTimers();
    try {
      win.AudioContext = RecordingAudio;
      unlockNoticeAudio();
      await Promise.resolve();
      const out = RecordingAudio.made[0];
      await vi.advanceTimersByTimeAsync(1_000);
      expect(out.state).toBe('suspended'); // unlocked, then nothing to play: no audio thread running
      playNoticeSound('chime', 1);
      await vi.advanceTimersByTimeAsync(0);
      expect(out.state).toBe('running');
      expect(out.built.filter((k) => k === 'oscillator')).toHaveLength(2);
      await vi.advanceTimersByTimeAsync(999);
      playNoticeSound('chime', 1); // a second sound keeps it awake
      await vi.advanceTimersByTimeAsync(999);
      expect(out.state).toBe('running');
      await vi.advanceTimersByTimeAsync(1);
      expect(out.state).toBe('suspended');
      expect(out.built.filter((k) => k === 'oscillator')).toHaveLength(4);
    } finally {
      vi.useRealTimers();
    }
  });
});
