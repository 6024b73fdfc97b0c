// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { holdPointer, pointerHeld, unlessHeld } from './pointerHold';

/** An idle scheduler the test runs by hand: each call queues its work. */
function manualIdle() {
  const queue: (() => void)[] = [];
  const idle = (work: () => void) => {
    queue.push(work);
    return () => void queue.splice(queue.indexOf(work), 1);
  };
  return { idle, queue, runAll: () => queue.splice(0).forEach((w) => w()) };
}

const release = (type: 'pointerup' | 'pointercancel' | 'blur' = 'pointerup') => window.dispatchEvent(new Event(type));

describe('idle work and a held press', () => {
  afterEach(() => {
    while (pointerHeld()) release();
  });

  it('runs at once in its idle period when nothing is held', () => {
    const { idle, runAll } = manualIdle();
    const done: string[] = [];
    unlessHeld(idle)(() => done.push('unfold'));
    runAll();
    expect(done).toEqual(['unfold']);
  });

  it.each(['pointerup', 'pointercancel', 'blur'] as const)('waits while a press is held and asks for idle time again after its %s', (end) => {
    const { idle, queue, runAll } = manualIdle();
    const done: string[] = [];
    holdPointer();
    unlessHeld(idle)(() => done.push('unfold'));
    runAll();
    expect([done, queue.length, pointerHeld()]).toEqual([[], 0, true]);
    release(end);
    // the release asks for a new idle period rather than running the work in the gesture's last frame
    expect([done, queue.length, pointerHeld()]).toEqual([[], 1, false]);
    runAll();
    expect(done).toEqual(['unfold']);
  });

  it('a press watched twice (a drag that started on a sweeping column) ends with its one release', () => {
    const { idle, runAll } = manualIdle();
    const done: string[] = [];
    holdPointer();
    holdPointer();
    unlessHeld(idle)(() => done.push('unfold'));
    runAll();
    expect(done).toEqual([]);
    release();
    runAll();
    expect([done, pointerHeld()]).toEqual([['unfold'], false]);
  });

  it('a release after the window lost focus does not count twice', () => {
    holdPointer();
    holdPointer();
    release('blur');
    release();
    expect(pointerHeld()).toBe(false);
    holdPointer();
    release('blur');
    expect(pointerHeld()).toBe(false);
  });

  it('cancelled while waiting for the release, it never runs', () => {
    const { idle, queue, runAll } = manualIdle();
    const done: string[] = [];
    holdPointer();
    const cancel = unlessHeld(idle)(() => done.push('unfold'));
    runAll();
    cancel();
    release();
    runAll();
    expect([done, queue.length]).toEqual([[], 0]);
  });
});
