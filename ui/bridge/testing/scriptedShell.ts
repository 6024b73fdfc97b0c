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
  // A request sent as text in pieces is joined, as the shell joins it, and recorded as the call it carries.
  const pieces = new Map<string, { cmd: string; text: string }>();
  win().__PELMORA__ = { key: 'k', label: 'main' };
  win().webkit = {
    messageHandlers: {
      pelmora: {
        postMessage: async (raw: unknown) => {
          let call = raw as ShellCall;
          if (call.cmd === '@request_part') {
            const piece = call.args as { id: string; index: number; count: number; cmd?: string; text: string };
            const joined = piece.index === 0 ? { cmd: piece.cmd!, text: '' } : pieces.get(piece.id)!;
            joined.text += piece.text;
            pieces.set(piece.id, joined);
            if (piece.index < piece.count - 1) return JSON.stringify({ ok: true, value: null });
            pieces.delete(piece.id);
            call = { cmd: joined.cmd, args: JSON.parse(joined.text) as Record<string, unknown> };
          }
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
