// One call to the shell: post the command with the channel key, unwrap the
// {ok, value} / {ok, error} reply. A failure rejects with the raw text.
// A large reply comes as {ok, held: {id, parts}}: the shell keeps it and the
// parts are asked for one by one, then joined and read like any other reply.
import { shellWindow } from './globals';

const replyPartCommand = '@reply_part';
const unreadable = 'Respuesta ilegible del shell';

type Handler = { postMessage: (message: unknown) => Promise<unknown> };

function failureText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

async function post(handler: Handler, message: unknown): Promise<unknown> {
  try {
    return await handler.postMessage(message);
  } catch (reason) {
    throw failureText(reason);
  }
}

function parseReply(reply: unknown): unknown {
  if (typeof reply !== 'string') return reply;
  try {
    return JSON.parse(reply);
  } catch {
    throw unreadable;
  }
}

function heldReply(envelope: Record<string, unknown>): { id: string; parts: number } | null {
  const held = envelope.held as { id?: unknown; parts?: unknown } | undefined;
  if (envelope.ok !== true || !held || typeof held !== 'object') return null;
  if (typeof held.id !== 'string' || typeof held.parts !== 'number' || !Number.isInteger(held.parts) || held.parts < 1) throw unreadable;
  return { id: held.id, parts: held.parts };
}

async function takeParts(handler: Handler, key: string, held: { id: string; parts: number }): Promise<string> {
  const parts: string[] = [];
  for (let index = 0; index < held.parts; index++) {
    const part = await post(handler, { cmd: replyPartCommand, args: { id: held.id, index }, key });
    if (typeof part !== 'string') throw unreadable;
    parts.push(part);
  }
  return parts.join('');
}

export async function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const win = shellWindow();
  const handler = win?.webkit?.messageHandlers?.pelmora;
  if (!handler || !win?.__PELMORA__) throw 'IPC no disponible';
  const key = win.__PELMORA__.key;
  let parsed = parseReply(await post(handler, { cmd, args, key }));
  const held = parsed && typeof parsed === 'object' ? heldReply(parsed as Record<string, unknown>) : null;
  if (held) parsed = parseReply(await takeParts(handler, key, held));
  const envelope = parsed as { ok?: unknown; value?: unknown; error?: unknown } | null;
  if (!envelope || typeof envelope !== 'object' || typeof envelope.ok !== 'boolean') throw unreadable;
  if (envelope.ok) return envelope.value ?? null;
  throw failureText(envelope.error);
}
