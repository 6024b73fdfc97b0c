// The few shell calls the chrome makes. Each swallows its failure and does nothing outside the shell.
interface ShellWindow {
  __PELMORA__?: { key: string; label: string };
  webkit?: { messageHandlers?: { pelmora?: { postMessage(m: unknown): Promise<string> } } };
}

/** Whether the page runs inside the desktop shell (asked afresh each time). */
export function isDesktopShell(): boolean {
  return typeof window !== 'undefined' && !!(window as ShellWindow).__PELMORA__;
}

export async function shellCall(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  if (!isDesktopShell()) return null;
  const w = window as ShellWindow;
  try {
    const text = await w.webkit!.messageHandlers!.pelmora!.postMessage({ cmd, args, key: w.__PELMORA__!.key });
    const reply = JSON.parse(text) as { ok: boolean; value?: unknown };
    return reply.ok ? (reply.value ?? null) : null;
  } catch {
    return null;
  }
}
