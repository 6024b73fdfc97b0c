// The outbox's schedule and back-off: pure operations over the mailbox.
import type { Mailbox, Message } from './types';

export interface CommandResult {
  ok: boolean;
  code?: string;
  detail?: string;
}

export const sendRetryDelays = [30_000, 120_000, 300_000, 900_000, 3_600_000] as const;

export function nextSendAttempt(attempt: number, now: Date): string {
  const n = Math.min(5, Math.max(1, Math.floor(attempt)));
  return new Date(now.getTime() + sendRetryDelays[n - 1]).toISOString();
}

export function isDueForSending(message: Message, now: Date): boolean {
  if (message.folder !== 'outbox') return false;
  const later = (iso?: string) => !!iso && new Date(iso).getTime() > now.getTime();
  return !later(message.sendAt) && !later(message.sendAfter);
}

export function dueOutbox(mailbox: Mailbox, now: Date): Message[] {
  return mailbox.messages.filter((m) => isDueForSending(m, now));
}

function mapById<M extends Mailbox>(mailbox: M, ids: ReadonlySet<string>, change: (m: Message) => Message | null): M {
  let changed = false;
  const messages = mailbox.messages.map((m) => {
    if (!ids.has(m.id)) return m;
    const next = change(m);
    if (!next || next === m) return m;
    changed = true;
    return next;
  });
  return changed ? { ...mailbox, messages } : mailbox;
}

const without = (m: Message, keys: (keyof Message)[]): Message => {
  const copy = { ...m };
  for (const key of keys) delete copy[key];
  return copy;
};

const sendFields: (keyof Message)[] = ['sendAt', 'sendError', 'sendDetail', 'sendAttempts', 'sendAfter'];

export function markSent<M extends Mailbox>(mailbox: M, ids: Iterable<string>, now: Date): M {
  return mapById(mailbox, new Set(ids), (m) =>
    m.folder === 'outbox' ? { ...without(m, sendFields), folder: 'sent', date: now.toISOString(), unread: false } : null,
  );
}

export function markSendFailed<M extends Mailbox>(mailbox: M, id: string, result: CommandResult, now: Date): M {
  return mapById(mailbox, new Set([id]), (m) => {
    const attempts = (m.sendAttempts ?? 0) + 1;
    const next: Message = {
      ...without(m, ['sendDetail']),
      folder: 'outbox',
      sendError: result.code || 'unknown',
      sendAttempts: attempts,
      sendAfter: nextSendAttempt(attempts, now),
    };
    return result.detail ? { ...next, sendDetail: result.detail } : next;
  });
}

export function clearSendBackoff<M extends Mailbox>(mailbox: M, id: string): M {
  return mapById(mailbox, new Set([id]), (m) => (m.folder === 'outbox' && m.sendAfter ? without(m, ['sendAfter']) : null));
}

const knownSendCodes = new Set(['unreachable', 'timeout', 'auth', 'tls', 'protocol', 'config', 'credential', 'rejected', 'attachments', 'busy', 'address']);

export function sendFailedKey(code: string | undefined): string {
  return `compose.sendFailed.${code && knownSendCodes.has(code) ? code : 'unknown'}`;
}
