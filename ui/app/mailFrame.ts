// The desk, the letter sheet and panels and the box window come in a file of their own, fetched
// once the mailbox has an account: the first-run page draws none of them. A start with an account
// waits for them before the main window's first render, so the desk still comes in one frame.
import { useSyncExternalStore } from 'react';

type MailFrameParts = typeof import('./mailFrameParts');

let parts: MailFrameParts | null = null;
let frameShown = false;
let loading: Promise<MailFrameParts> | null = null;
const listeners = new Set<() => void>();

export function loadMailFrame(): Promise<MailFrameParts> {
  loading ??= import('./mailFrameParts').then((loaded) => {
    // before the first envelope is drawn, so the desk's first frame draws their shadows as pictures
    loaded.startShadowSprites();
    parts = loaded;
    listeners.forEach((listener) => listener());
    return loaded;
  });
  return loading;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The parts once loaded, null until then. */
export function useMailFrame(): MailFrameParts | null {
  const current = () => parts;
  return useSyncExternalStore(subscribe, current, current);
}

/** The main window's frame has been drawn: from then on it draws the mail page as the parts come. */
export function markMailFrameShown(): void {
  frameShown = true;
}

/** Whether the main window's frame has been drawn once. */
export function mailFrameShown(): boolean {
  return frameShown;
}

/** Whether the main window's first render must wait for the parts (a start with an account). */
export function mailFrameAwaited(hasAccounts: boolean): boolean {
  return hasAccounts && !parts;
}
