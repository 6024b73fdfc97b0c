// A scripted shell for page tests of the bridge: what the page posts is recorded and answered.
import type { ShellWindow } from './globals';

export const win = window as unknown as ShellWindow;
export type Posted = { cmd: string; args: Record<string, unknown>; key: string };

/** A scripted shell for the main window: every message posted is recorded, then answered by `answer`. */
export function installShell(answer: (m: Posted) => string | Promise<string>, key = 'k-9'): Posted[] {
  const posted: Posted[] = [];
  win.__PELMORA__ = { key, label: 'main' };
  win.webkit = {
    messageHandlers: {
      pelmora: {
        postMessage: async (message: unknown) => {
          const m = message as Posted;
          posted.push(m);
          return answer(m);
        },
      },
    },
  };
  return posted;
}
