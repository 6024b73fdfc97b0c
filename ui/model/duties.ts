// When time alone makes a duty of the main window due: a snoozed message waking, the outbox
// sending, trash expiring or about to. One pass over the messages, cheap enough for every change.
import type { Mailbox, Message } from './types';

/** Duties without an exact moment (an outbox message already due but held or being sent) are looked at this often. */
export const DUTY_TICK_MS = 30_000;
/** Trash is warned about this many days before it expires. */
export const TRASH_WARN_DAYS = 2;
const DAY_MS = 86_400_000;

/** An unreadable time counts as past, as the outbox walk reads it. */
const sendTime = (iso: string | undefined) => {
  const at = iso ? new Date(iso).getTime() : Number.NaN;
  return Number.isNaN(at) ? -Infinity : at;
};

function outboxDueAt(message: Message, now: number): number {
  const at = Math.max(sendTime(message.sendAt), sendTime(message.sendAfter));
  return at > now ? at : now + DUTY_TICK_MS;
}

function trashDueAt(message: Message, days: number, noticed: ReadonlySet<string>): number {
  const trashed = Date.parse(message.trashedAt!);
  if (Number.isNaN(trashed)) return Infinity;
  const expires = trashed + days * DAY_MS;
  // A message already warned about is next looked at when it goes.
  return noticed.has(message.id) ? expires : expires - TRASH_WARN_DAYS * DAY_MS;
}

/** The earliest moment (ms) a mail duty comes due, possibly past; null when time can make none due. */
export function nextMailDutyAt(mailbox: Mailbox, now: number, noticedTrash: ReadonlySet<string> = new Set()): number | null {
  const days = mailbox.settings.trashAutoPurgeDays;
  const expiring = days > 0;
  let next = Infinity;
  for (const m of mailbox.messages) {
    let at = Infinity;
    if (m.snoozedUntil !== undefined) {
      const wakes = Date.parse(m.snoozedUntil);
      if (!Number.isNaN(wakes)) at = wakes;
    }
    if (m.folder === 'outbox') at = Math.min(at, outboxDueAt(m, now));
    else if (expiring && m.folder === 'trash' && m.trashedAt !== undefined) at = Math.min(at, trashDueAt(m, days, noticedTrash));
    if (at < next) {
      next = at;
      // Nothing comes sooner than already due.
      if (next <= now) break;
    }
  }
  return next === Infinity ? null : next;
}
