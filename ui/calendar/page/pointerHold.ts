// While a press that drags or sweeps is held, the calendar's idle work waits for its release: a
// window unfolded ahead takes up to 40 ms, and run between two frames of a gesture it drops a frame.

/** Runs work in a coming idle period; the returned function cancels it. */
type Idle = (work: () => void) => () => void;

let held = 0;
const waiting = new Set<() => void>();

export const pointerHeld = () => held > 0;

/**
 * Marks a press as held until the pointer is released or cancelled anywhere in the window, or the
 * window loses focus (a button let go outside it sends no release here).
 */
export function holdPointer(win: Window = window) {
  held++;
  const release = () => {
    win.removeEventListener('pointerup', release, true);
    win.removeEventListener('pointercancel', release, true);
    win.removeEventListener('blur', release);
    held--;
    if (held > 0) return;
    const resume = [...waiting];
    waiting.clear();
    resume.forEach((go) => go());
  };
  win.addEventListener('pointerup', release, true);
  win.addEventListener('pointercancel', release, true);
  win.addEventListener('blur', release);
}

/** `idle`, except that work whose idle period comes while a press is held asks again after its release. */
export function unlessHeld(idle: Idle): Idle {
  return (work) => {
    let cancel = () => {};
    const run = () => {
      if (!pointerHeld()) return work();
      const again = () => (cancel = idle(run));
      waiting.add(again);
      cancel = () => void waiting.delete(again);
    };
    cancel = idle(run);
    return () => cancel();
  };
}
