// One call to the shell: post the command with the channel key, unwrap the
// {ok, value} / {ok, error} reply. A failure rejects with the raw text.
// A large reply comes as {ok, held: {id, parts}}: the shell keeps it and the
// parts are asked for one by one, then joined and read like any other reply.
// A reply made while the command runs comes as {ok, stream: {id}}: its parts are asked
// for in order as they are made, until an empty part ends it; a failure part way
// rejects with the command's failure text.
// A large request goes the other way in pieces: the shell joins them and answers
// the last piece with the call's reply.
import { shellWindow } from './globals';
import { requestPieces } from './requestPieces';

const replyPartCommand = '@reply_part';
const requestPartCommand = '@request_part';
// The most the shell takes in one message, as for its answers.
export const requestPartBytes = 4 << 20;
// From this many characters of JSON a request goes as text (a save of new letters, an export).
export const requestTextFrom = 64 << 10;
let nextRequestId = 1;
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
  // Asked all at once: the shell cuts the next part while this page takes in the last.
  const parts = await Promise.all(
    Array.from({ length: held.parts }, (_, index) => post(handler, { cmd: replyPartCommand, args: { id: held.id, index }, key })),
  );
  if (!parts.every((part) => typeof part === 'string')) throw unreadable;
  return parts.join('');
}

function streamedReply(envelope: Record<string, unknown>): string | null {
  const stream = envelope.stream as { id?: unknown } | undefined;
  if (envelope.ok !== true || !stream || typeof stream !== 'object') return null;
  if (typeof stream.id !== 'string' || stream.id === '') throw unreadable;
  return stream.id;
}

async function takeStream(handler: Handler, key: string, id: string): Promise<string> {
  const parts: string[] = [];
  for (let index = 0; ; index++) {
    const part = await post(handler, { cmd: replyPartCommand, args: { id, index }, key });
    if (typeof part !== 'string') throw unreadable;
    if (part === '') return parts.join('');
    parts.push(part);
  }
}

function jsonText(args: Record<string, unknown>): string | null {
  try {
    return JSON.stringify(args);
  } catch {
    return null; // the shell refuses what cannot be written as JSON
  }
}

function pieceAcknowledged(answer: unknown): void {
  const envelope = parseReply(answer) as { ok?: unknown; error?: unknown } | null;
  if (envelope && typeof envelope === 'object' && envelope.ok === true) return;
  if (envelope && typeof envelope === 'object' && envelope.ok === false) throw failureText(envelope.error);
  throw unreadable;
}

async function send(handler: Handler, key: string, cmd: string, args: Record<string, unknown>): Promise<unknown> {
  const text = jsonText(args);
  const pieces = text === null ? [] : requestPieces(text, requestPartBytes);
  // A large request goes as its text even in one piece: posted as an object, WebKit copies
  // it value by value on the page's thread and the shell turns it back into JSON text.
  if (pieces.length === 0 || (pieces.length === 1 && text!.length < requestTextFrom)) return post(handler, { cmd, args, key });
  const id = `q${nextRequestId++}`;
  const count = pieces.length;
  // Posted all at once, so no other call can land between the pieces.
  const answers = await Promise.all(
    pieces.map((text, index) => {
      const piece = index === 0 ? { id, index, count, cmd, text } : { id, index, count, text };
      return post(handler, { cmd: requestPartCommand, args: piece, key });
    }),
  );
  answers.slice(0, -1).forEach(pieceAcknowledged);
  return answers[count - 1];
}

export async function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const win = shellWindow();
  const handler = win?.webkit?.messageHandlers?.pelmora;
  if (!handler || !win?.__PELMORA__) throw 'IPC no disponible';
  const key = win.__PELMORA__.key;
  let parsed = parseReply(await send(handler, key, cmd, args));
  const held = parsed && typeof parsed === 'object' ? heldReply(parsed as Record<string, unknown>) : null;
  if (held) parsed = parseReply(await takeParts(handler, key, held));
  const stream = parsed && typeof parsed === 'object' ? streamedReply(parsed as Record<string, unknown>) : null;
  if (stream !== null) parsed = parseReply(await takeStream(handler, key, stream));
  const envelope = parsed as { ok?: unknown; value?: unknown; error?: unknown } | null;
  if (!envelope || typeof envelope !== 'object' || typeof envelope.ok !== 'boolean') throw unreadable;
  if (envelope.ok) return envelope.value ?? null;
  throw failureText(envelope.error);
}
