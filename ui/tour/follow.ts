// Follows the element a tour step points at. It is looked for every frame only while it is
// missing or moving; once it has kept its place for a while the page is left alone until
// something in it changes (a DOM change, a resize, a scroll), so a card left open costs nothing.
import { movedEnough, type Box } from './placement';

export interface FollowOptions {
  /** Missing for this long (ms): the anchor is given up. */
  wait: number;
  /** Frames in a row without a move before the looking stops. */
  stillFrames: number;
}

/**
 * The first element matching `selector` that is not inside a part hidden by its own
 * `display: none` (the kept mail page under another page): a hidden copy is not the step's place.
 */
export function shownAnchor(selector: string): Element | null {
  const hidden = (el: Element) => {
    for (let at: Element | null = el; at; at = at.parentElement) if (at instanceof HTMLElement && at.style.display === 'none') return true;
    return false;
  };
  for (const el of document.querySelectorAll(selector)) if (!hidden(el)) return el;
  return null;
}

export function followAnchor(
  find: () => Element | null,
  onRect: (rect: Box, element: Element, first: boolean) => void,
  onMissing: () => void,
  { wait, stillFrames }: FollowOptions,
): () => void {
  // Counted from the first frame: the page the step moved to has drawn by then, however long that took.
  let started: number | null = null;
  let last: Box | null = null;
  let found = false;
  let still = 0;
  let frame = 0;
  let stopped = false;

  const look = () => {
    frame = 0;
    const at = performance.now();
    started ??= at;
    const element = find();
    if (!element) {
      if (at - started > wait) {
        onMissing();
        return;
      }
      frame = requestAnimationFrame(look);
      return;
    }
    const r = element.getBoundingClientRect();
    const now = { top: r.top, left: r.left, width: r.width, height: r.height };
    const first = !found;
    found = true;
    if (movedEnough(last, now)) {
      last = now;
      still = 0;
      onRect(now, element, first);
    } else still++;
    if (still < stillFrames) frame = requestAnimationFrame(look);
  };
  const wake = () => {
    still = 0;
    if (!stopped && !frame) frame = requestAnimationFrame(look);
  };

  frame = requestAnimationFrame(look);
  const mo = new MutationObserver(wake);
  mo.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  window.addEventListener('resize', wake);
  window.addEventListener('scroll', wake, true);
  return () => {
    stopped = true;
    cancelAnimationFrame(frame);
    mo.disconnect();
    window.removeEventListener('resize', wake);
    window.removeEventListener('scroll', wake, true);
  };
}
