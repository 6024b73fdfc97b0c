// @vitest-environment jsdom
import { afterEach, beforeEach } from 'vitest';
import { followAnchor, shownAnchor } from './follow';

let queue: FrameRequestCallback[] = [];
const stops: (() => void)[] = [];
const frame = () => {
  const run = queue;
  queue = [];
  run.forEach((f) => f(performance.now()));
};
const frames = (n: number) => {
  for (let i = 0; i < n; i++) frame();
};

beforeEach(() => {
  queue = [];
  vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => queue.push(f));
  vi.stubGlobal('cancelAnimationFrame', () => (queue = []));
  document.body.innerHTML = '<div id="a"></div>';
});
afterEach(() => {
  stops.splice(0).forEach((stop) => stop());
  vi.unstubAllGlobals();
});

function placeAt(top: number) {
  const el = document.getElementById('a')!;
  el.getBoundingClientRect = () => ({ top, left: 10, width: 50, height: 20, right: 60, bottom: top + 20, x: 10, y: top, toJSON: () => ({}) });
}

it('stops looking once the anchor keeps its place, and looks again when the page changes', async () => {
  placeAt(100);
  const tops: number[] = [];
  const stop = followAnchor(
    () => document.getElementById('a'),
    (r) => tops.push(r.top),
    () => tops.push(-1),
    { wait: 600, stillFrames: 3 },
  );
  frames(10);
  expect(tops).toEqual([100]);
  expect(queue).toHaveLength(0); // nothing asked of the next frame: a still card costs nothing
  placeAt(140);
  document.body.append(document.createElement('span')); // the page changes
  await Promise.resolve(); // mutation records are delivered as a microtask
  expect(queue).toHaveLength(1);
  frames(10);
  expect(tops).toEqual([100, 140]);
  expect(queue).toHaveLength(0);
  stop();
  document.body.append(document.createElement('span'));
  await Promise.resolve();
  expect(queue).toHaveLength(0);
});

it('follows a moving anchor every frame and gives up on a missing one after the wait', () => {
  let top = 0;
  const el = document.getElementById('a')!;
  el.getBoundingClientRect = () => ({ top: (top += 5), left: 0, width: 1, height: 1, right: 1, bottom: 1, x: 0, y: 0, toJSON: () => ({}) });
  const tops: number[] = [];
  stops.push(
    followAnchor(
      () => el,
      (r) => tops.push(r.top),
      () => tops.push(-1),
      { wait: 600, stillFrames: 3 },
    ),
  );
  frames(6);
  expect(tops).toEqual([5, 10, 15, 20, 25, 30]);

  const missing: string[] = [];
  // An anchor that never appears; only its own frame stays queued.
  const followNothing = () => {
    stops.push(
      followAnchor(
        () => null,
        () => missing.push('rect'),
        () => missing.push('missing'),
        { wait: 600, stillFrames: 3 },
      ),
    );
    queue = queue.slice(-1);
  };
  const now = vi.spyOn(performance, 'now');
  now.mockReturnValue(0);
  followNothing();
  frames(5);
  expect(missing).toEqual([]);
  now.mockReturnValue(601);
  frames(3);
  expect(missing).toEqual(['missing']);

  // a page that takes long to draw does not eat the wait: it runs from the first frame
  missing.length = 0;
  now.mockReturnValue(1_000);
  followNothing();
  now.mockReturnValue(2_500);
  frames(2);
  expect(missing).toEqual([]);
  now.mockReturnValue(3_101);
  frames(1);
  expect(missing).toEqual(['missing']);
  now.mockRestore();
});

it.each([
  ['the only copy, shown', '<p data-step id="x"></p>', 'x'],
  ['a copy in a hidden part, then a shown one', '<div style="display: none"><section><p data-step id="kept"></p></section></div><p data-step id="x"></p>', 'x'],
  ['only a hidden copy', '<div style="display: none !important"><p data-step id="kept"></p></div>', null],
  ['none', '<p id="x"></p>', null],
])('finds the anchor a step points at: %s', (_, html, id) => {
  document.body.innerHTML = html;
  expect(shownAnchor('[data-step]')?.id ?? null).toBe(id);
});
