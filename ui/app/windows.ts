// The letter and compose windows of the operating system, through the shell's window
// service, and the events they exchange with the main window. Outside the desktop shell
// every call does nothing (or answers false) and failures of the shell are swallowed.
import { invokeOk, invokeOrNull, invokeStrict, isDesktop } from '../bridge/bridge';
import { listen } from '../bridge/events';
import { clampLetterWindowSize, type Size } from '../shared/geometry';
import { composeAddress, composeLabel, letterLabel, type ComposeRoute } from '../shared/routes';

const LOOK_EVERY_MS = 60;
const WAIT_AT_MOST_MS = 1200;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const exists = async (label: string) => (await invokeOrNull<boolean>('window:exists', { label })) === true;

/** Whether a window with that label is open (false outside the desktop shell). */
export const windowExists = (label: string) => (isDesktop() ? exists(label) : Promise.resolve(false));

export async function openLetterWindow(messageId: string, size: Size | null): Promise<boolean> {
  if (!isDesktop()) return false;
  const label = letterLabel(messageId);
  try {
    if (await exists(label)) {
      await invokeOk('window:focus', { label });
      return true;
    }
    const { width, height } = clampLetterWindowSize(size);
    let failed = false;
    const created = invokeStrict('window:create', {
      label,
      url: `index.html?letter=${encodeURIComponent(messageId)}`,
      title: 'Pelmora',
      width,
      height,
      minWidth: 380,
      minHeight: 420,
      resizable: true,
      decorations: false,
      transparent: true,
      focus: true,
    }).catch(() => {
      failed = true;
    });
    const until = Date.now() + WAIT_AT_MOST_MS;
    while (Date.now() < until) {
      if (failed) return false;
      if (await exists(label)) return true;
      await sleep(LOOK_EVERY_MS);
    }
    await Promise.race([created, sleep(0)]);
    return false;
  } catch {
    return false;
  }
}

export async function focusLetterWindow(messageId: string): Promise<boolean> {
  const label = letterLabel(messageId);
  if (!(await exists(label))) return false;
  await invokeOk('window:focus', { label });
  return true;
}

/** Calls back once when that letter window is gone ("letter-closed" from the shell). */
export function onLetterWindowDestroyed(messageId: string, callback: () => void): () => void {
  if (!isDesktop()) return () => undefined;
  let done = false;
  const stop = listen<string>('letter-closed', (event) => {
    if (done || event.payload !== messageId) return;
    done = true;
    stop();
    callback();
  });
  return stop;
}

export async function openComposeWindow(route: ComposeRoute): Promise<boolean> {
  if (!isDesktop()) return false;
  const label = composeLabel(route);
  try {
    if (await exists(label)) {
      await invokeOk('window:focus', { label });
      return true;
    }
    const created = invokeStrict('window:create', {
      label,
      url: composeAddress(route),
      title: 'Pelmora',
      width: 760,
      height: 880,
      minWidth: 420,
      minHeight: 460,
      resizable: true,
      decorations: false,
      transparent: true,
      focus: true,
    }).then(
      () => true,
      () => false,
    );
    return await Promise.race([created, sleep(WAIT_AT_MOST_MS).then(() => true)]);
  } catch {
    return false;
  }
}

export async function closeCurrentWindow(): Promise<void> {
  if (!(await invokeOk('window:close', {}))) window.location.assign('/');
}

export async function minimizeCurrentWindow(): Promise<void> {
  await invokeOk('window:minimize', {});
}

export async function showCurrentWindow(): Promise<void> {
  await invokeOk('window:show', {});
  await invokeOk('window:unminimize', {});
  await invokeOk('window:focus', {});
}

/** Sends an event to the main window; a failure reaches the caller. */
export async function emitToMain(event: string, payload: unknown): Promise<void> {
  if (!isDesktop()) return;
  await invokeStrict('event:emit', { event, payload, target: 'main' });
}

export const emitMailboxChanged = () => emitToMain('mailbox-changed', null).catch(() => undefined);
export const emitLetterDock = (id: string) => emitToMain('letter-dock', { id }).catch(() => undefined);
export async function emitMailOperations(ops: readonly unknown[]): Promise<void> {
  if (ops.length) await emitToMain('mail-operations', ops);
}

/** Docks this letter window's letter on the main window's desk. */
export async function dockLetter(messageId: string): Promise<void> {
  if (!isDesktop()) {
    window.location.assign(`/?open=${encodeURIComponent(messageId)}`);
    return;
  }
  await emitLetterDock(messageId);
  await closeCurrentWindow();
}
