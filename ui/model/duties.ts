// Whether time alone can make a duty of the main window due: a snoozed message waking, the
// outbox sending, trash expiring, an event's reminder. Without one of these the duties' clock rests.
import type { Mailbox } from './types';

export function hasTimedDuties(mailbox: Mailbox): boolean {
  if (mailbox.events.length > 0) return true;
  const trashExpires = mailbox.settings.trashAutoPurgeDays > 0;
  return mailbox.messages.some(
    (m) => m.folder === 'outbox' || m.snoozedUntil !== undefined || (trashExpires && m.folder === 'trash' && m.trashedAt !== undefined),
  );
}
