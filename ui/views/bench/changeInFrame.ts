// The benches' measure of a change on screen, started with a frame rather than in a task: a change
// timed to the next frame from a task also waits for the display's beat (every 16.7 ms in headless
// Chromium, as on a 60 Hz screen), which is not the page's work.

/** The display's beat in headless Chromium, ms. */
const BEAT = 1000 / 60;

export interface InFrame {
  /** When the change began (`performance.now()`). */
  start: number;
  /** The change itself, ms. */
  committed: number;
  /** Until the end of its frame's rendering, ms. */
  drawn: number;
  /** How many beats after the change's frame the next frame began (1: on time). */
  beats: number;
}

/**
 * Makes `change` as a frame begins (in its animation callback) and times it to the end of that
 * frame's main-thread work: the change, then the frame's style, layout, paint and commit. `marks`
 * put the start and the drawn frame into a performance trace.
 */
export function changeInFrame(change: () => void, marks: { start?(): void; drawn?(): void } = {}): Promise<InFrame> {
  return new Promise((resolve) =>
    requestAnimationFrame((beat) => {
      marks.start?.();
      const start = performance.now();
      let committed = 0;
      // posted before the change, it is delivered once this frame's rendering is done
      const after = new MessageChannel();
      after.port1.onmessage = () => {
        const drawn = performance.now() - start;
        marks.drawn?.();
        after.port1.close();
        requestAnimationFrame((next) => resolve({ start, committed, drawn, beats: Math.round((next - beat) / BEAT) }));
      };
      after.port2.postMessage(0);
      change();
      committed = performance.now() - start;
    }),
  );
}
