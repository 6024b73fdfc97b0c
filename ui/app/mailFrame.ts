// The desk, the letter sheet and panels and the box window come in a file of their own, fetched
// once the mailbox has an account: the first-run page draws none of them. A start with an account
// waits for them before the main window's first render, so the desk still comes in one frame.
import { useSyncExternalStore } from 'react';
import { webStorage } from '../shared/webStorage';

// Whether the last mailbox this page loaded had an account: the next start asks for the parts
// while its mailbox loads instead of after (a big mailbox takes a second or more to read).
const HAD_ACCOUNTS_KEY = 'pelmora.mailFrame';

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

/** Asks for the parts at once when the last mailbox loaded had an account; a first start never does. */
export function loadMailFrameAhead(): void {
  try {
    if (webStorage()?.getItem(HAD_ACCOUNTS_KEY) === '1') void loadMailFrame();
  } catch {
    /* no hint: the parts come once the mailbox shows an account */
  }
}

/** Keeps for the next start whether the loaded mailbox has an account. */
export function rememberMailFrame(hasAccounts: boolean): void {
  try {
    const storage = webStorage();
    if (hasAccounts) storage?.setItem(HAD_ACCOUNTS_KEY, '1');
    else storage?.removeItem(HAD_ACCOUNTS_KEY);
  } catch {
    /* storage may be full or refused: only the next start's head start is lost */
  }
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
