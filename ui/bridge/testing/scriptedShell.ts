// A scripted shell for page tests: it stands where the desktop shell's message
// handler would be, records every call and answers each one through `answer`.
import type { ShellWindow } from '../globals';

export type ShellReply = { ok: true; value: unknown } | { ok: false; error: string };
export interface ShellCall {
  cmd: string;
  args: Record<string, unknown>;
}

const win = () => window as unknown as ShellWindow;

/** Installs the shell on window and gives the list the calls are recorded in. */
export function installScriptedShell(answer: (cmd: string, args: Record<string, unknown>) => ShellReply | Promise<ShellReply>): ShellCall[] {
  const calls: ShellCall[] = [];
  win().__PELMORA__ = { key: 'k', label: 'main' };
  win().webkit = {
    messageHandlers: {
      pelmora: {
        postMessage: async (raw: unknown) => {
          const call = raw as ShellCall;
          calls.push(call);
          return JSON.stringify(await answer(call.cmd, call.args));
        },
      },
    },
  };
  return calls;
}

export function removeScriptedShell(): void {
  delete win().__PELMORA__;
  delete win().webkit;
}
