// One call to the shell: post the command with the channel key, unwrap the
// {ok, value} / {ok, error} reply. A failure rejects with the raw text.
import { shellWindow } from './globals';

function failureText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

export async function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const win = shellWindow();
  const handler = win?.webkit?.messageHandlers?.pelmora;
  if (!handler || !win?.__PELMORA__) throw 'IPC no disponible';
  let reply: unknown;
  try {
    reply = await handler.postMessage({ cmd, args, key: win.__PELMORA__.key });
  } catch (reason) {
    throw failureText(reason);
  }
  let parsed: unknown = reply;
  if (typeof reply === 'string') {
    try {
      parsed = JSON.parse(reply);
    } catch {
      throw 'Respuesta ilegible del shell';
    }
  }
  const envelope = parsed as { ok?: unknown; value?: unknown; error?: unknown } | null;
  if (!envelope || typeof envelope !== 'object' || typeof envelope.ok !== 'boolean') throw 'Respuesta ilegible del shell';
  if (envelope.ok) return envelope.value ?? null;
  throw failureText(envelope.error);
}
