// The notice sounds, synthesised: no sound files. The audio output is made only once the
// user has pressed something (browsers refuse sound before a gesture), and nothing plays
// until that gesture has let it run. Between sounds the output is suspended again: a running
// output keeps the engine's audio thread rendering silence, which costs CPU all the time.

type AudioCtor = new () => AudioContext;

let output: AudioContext | null = null;
// set once the output has run: from then on it may be resumed for each sound
let allowed = false;
let resting: ReturnType<typeof setTimeout> | undefined;
// after the last sound, longer than any sound lasts
const REST_AFTER_MS = 1_000;
let noise: { rate: number; buffer: AudioBuffer } | null = null;

function audioCtor(): AudioCtor | null {
  if (typeof window === 'undefined') return null;
  const w = window as unknown as { AudioContext?: AudioCtor; webkitAudioContext?: AudioCtor };
  return w.AudioContext ?? w.webkitAudioContext ?? null;
}

/** Called from a user gesture: makes (or resumes) the page's one audio output. */
export function unlockNoticeAudio(): void {
  try {
    if (!output) {
      const Ctor = audioCtor();
      if (!Ctor) return;
      output = new Ctor();
    }
    const ctx = output;
    if (ctx.state !== 'suspended') return;
    void ctx
      .resume()
      .then(() => {
        if (ctx.state !== 'running') return;
        allowed = true;
        restSoon(ctx);
      })
      .catch(() => undefined);
  } catch {
    output = null;
  }
}

function restSoon(ctx: AudioContext): void {
  clearTimeout(resting);
  resting = setTimeout(() => void ctx.suspend().catch(() => undefined), REST_AFTER_MS);
}

function noiseBuffer(ctx: AudioContext): AudioBuffer {
  if (noise && noise.rate === ctx.sampleRate) return noise.buffer;
  const buffer = ctx.createBuffer(1, Math.max(1, Math.round(ctx.sampleRate * 0.12)), ctx.sampleRate);
  const data = buffer.getChannelData(0);
  for (let i = 0; i < data.length; i++) data[i] = Math.random() * 2 - 1;
  noise = { rate: ctx.sampleRate, buffer };
  return buffer;
}

function envelope(ctx: AudioContext, into: AudioNode, at: number, peak: number, rise: number, fall: number): GainNode {
  const gain = ctx.createGain();
  gain.gain.setValueAtTime(0.0001, at);
  gain.gain.exponentialRampToValueAtTime(peak, at + rise);
  gain.gain.exponentialRampToValueAtTime(0.0001, at + fall);
  gain.connect(into);
  return gain;
}

function tone(ctx: AudioContext, into: AudioNode, at: number, frequency: number, peak: number): void {
  const osc = ctx.createOscillator();
  osc.type = 'sine';
  osc.frequency.setValueAtTime(frequency, at);
  osc.connect(envelope(ctx, into, at, peak, 0.015, 0.4));
  osc.start(at);
  osc.stop(at + 0.42);
}

function noiseBurst(ctx: AudioContext, filter: BiquadFilterNode, at: number, stopAfter: number): void {
  const source = ctx.createBufferSource();
  source.buffer = noiseBuffer(ctx);
  source.connect(filter);
  source.start(at);
  source.stop(at + stopAfter);
}

/** Plays a notice sound; nothing for "off", no volume, no output or an output not yet allowed. */
export function playNoticeSound(sound: string, volume = 0.6): void {
  if (sound === 'off' || !(volume > 0) || !output || !allowed) return;
  const ctx = output;
  if (ctx.state === 'running') play(ctx, sound, volume);
  else
    void ctx
      .resume()
      .then(() => ctx.state === 'running' && play(ctx, sound, volume))
      .catch(() => undefined);
}

function play(ctx: AudioContext, sound: string, volume: number): void {
  restSoon(ctx);
  try {
    const master = ctx.createGain();
    master.gain.value = Math.min(1, Math.max(0, volume));
    master.connect(ctx.destination);
    const at = ctx.currentTime;
    if (sound === 'paper') {
      const band = ctx.createBiquadFilter();
      band.type = 'bandpass';
      band.frequency.value = 1800;
      band.Q.value = 0.9;
      band.connect(envelope(ctx, master, at, 0.5, 0.012, 0.09));
      noiseBurst(ctx, band, at, 0.12);
    } else if (sound === 'chime') {
      tone(ctx, master, at, 880, 0.28);
      tone(ctx, master, at, 1320, 0.14);
    } else {
      const thump = ctx.createOscillator();
      thump.type = 'sine';
      thump.frequency.setValueAtTime(70, at);
      thump.frequency.exponentialRampToValueAtTime(48, at + 0.06);
      thump.connect(envelope(ctx, master, at, 0.6, 0.006, 0.07));
      thump.start(at);
      thump.stop(at + 0.08);
      const low = ctx.createBiquadFilter();
      low.type = 'lowpass';
      low.frequency.value = 900;
      const knock = ctx.createGain();
      knock.gain.setValueAtTime(0.24, at);
      knock.gain.exponentialRampToValueAtTime(0.0001, at + 0.04);
      knock.connect(master);
      low.connect(knock);
      noiseBurst(ctx, low, at, 0.05);
    }
  } catch {
    // a sound is never worth a failure
  }
}

/** Test seam: forget the output. */
export function resetNoticeAudio(): void {
  clearTimeout(resting);
  output = null;
  allowed = false;
  noise = null;
}
