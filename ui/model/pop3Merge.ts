// A POP3 mailbox merged as one IMAP folder: "INBOX", UIDVALIDITY 1, the UIDL hashes as UIDs.
import { refKey } from './fetchedMessage';
import { mergeImapSync } from './imapMerge';
import type { Pop3SyncResult } from './serverRecords';
import type { Account, Mailbox, Message } from './types';

/**
 * The ids the back end need not download again: every copy in "INBOX", the secondary ones
 * too (two messages that share a Message-ID become one message with two copies).
 */
export function pop3KnownUids(mailbox: Mailbox, accountId: string): number[] {
  const known = new Set<number>();
  for (const m of mailbox.messages) {
    if (m.accountId !== accountId || !m.remote) continue;
    for (const ref of [m.remote, ...(m.remotes ?? [])]) if (ref.folder === 'INBOX' && ref.uid !== 0) known.add(ref.uid);
  }
  return [...known];
}

export function mergePop3Sync(mailbox: Mailbox, account: Account, result: Pop3SyncResult): Mailbox {
  const remembered = new Map<string, Message>();
  for (const m of mailbox.messages) {
    if (m.accountId === account.id && m.remote && m.remote.uid !== 0) remembered.set(refKey(m.remote), m);
  }
  const merged = mergeImapSync(mailbox, account, [
    {
      name: 'INBOX',
      uidValidity: 1,
      uids: result.uids,
      messages: result.messages.map((m) => ({ folder: 'INBOX', uid: m.uid, uidValidity: 1, flags: [], size: m.size, parsed: m.parsed })),
    },
  ]);
  if (merged === mailbox) return mailbox;
  // A POP3 server keeps no state of its own: what the user did here stands.
  let changed = false;
  const messages = merged.messages.map((m) => {
    const known = m.accountId === account.id && m.remote ? remembered.get(refKey(m.remote)) : undefined;
    if (!known || known === m) return m;
    const back: Message = { ...m, unread: known.unread, starred: known.starred, folder: known.folder, boardLane: known.boardLane };
    for (const key of ['boxId', 'trashedAt', 'snoozedUntil'] as const) {
      if (known[key] !== undefined) back[key] = known[key];
    }
    changed = true;
    return back;
  });
  return changed ? { ...merged, messages } : merged;
}
