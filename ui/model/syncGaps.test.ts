import { describe, expect, it } from 'vitest';
import { folderCursors, mergeImapSync } from './imapMerge';
import type { FolderSync, ImapMessage } from './serverRecords';
import { gapsAfterSync, keepSyncGaps } from './syncGaps';
import { account, mailboxWith, parsedSync } from './testkit';
import type { Mailbox, SyncGap } from './types';

const acc = account('acc-1', { email: 'yo@example.test' });

const fetched = (folder: string, uid: number, uidValidity = 7): ImapMessage => ({
  folder,
  uid,
  uidValidity,
  flags: [],
  size: 100,
  parsed: parsedSync({ subject: `${folder} ${uid}`, messageId: `<${folder}-${uid}@x>` }),
});

/** A folder answer: `uids` listed, those in `missing` left out, the rest of `fetch` delivered. */
function answer(name: string, uids: number[], fetch: number[], missing: number[] = [], uidValidity = 7): FolderSync {
  const messages = fetch.filter((uid) => !missing.includes(uid)).map((uid) => fetched(name, uid, uidValidity));
  return { name, uidValidity, uids, messages, ...(missing.length ? { missingUids: missing } : {}) };
}

const sync = (mailbox: Mailbox, ...folders: FolderSync[]) => mergeImapSync(mailbox, mailbox.accounts[0], { folders });
const cursorOf = (mailbox: Mailbox, folder: string) => folderCursors(mailbox, 'acc-1').find((c) => c.name === folder)?.lastUid;
const uidsHeld = (mailbox: Mailbox, folder: string) =>
  mailbox.messages
    .filter((m) => m.remote?.folder === folder)
    .map((m) => m.remote!.uid)
    .sort((a, b) => a - b);
const start = () => mailboxWith([], { accounts: [acc] });

describe('letters a server left out of a sync', () => {
  it('keeps the cursor below the lowest missing UID until the letter comes, then moves on without duplicates', () => {
    const first = sync(start(), answer('INBOX', [1, 2, 3, 4], [1, 2, 3, 4], [2, 4]));
    expect(uidsHeld(first, 'INBOX')).toEqual([1, 3]);
    expect(cursorOf(first, 'INBOX')).toBe(1);

    // The server still withholds 2; 4 comes now (the fetch from the cursor asks for 2, 3 and 4 again).
    const second = sync(first, answer('INBOX', [1, 2, 3, 4], [2, 3, 4], [2]));
    expect(uidsHeld(second, 'INBOX')).toEqual([1, 3, 4]);
    expect(cursorOf(second, 'INBOX')).toBe(1);

    const third = sync(second, answer('INBOX', [1, 2, 3, 4, 5], [2, 3, 4, 5]));
    expect(uidsHeld(third, 'INBOX')).toEqual([1, 2, 3, 4, 5]);
    expect(third.messages).toHaveLength(5);
    expect(cursorOf(third, 'INBOX')).toBe(5);
    expect(third.accounts[0].syncGaps).toBeUndefined();
  });

  it.each([
    ['the server no longer lists it', answer('INBOX', [1, 3], [], []), undefined],
    ['the folder was renumbered', answer('INBOX', [1, 2, 3], [], [], 8), undefined],
    ['another folder answered', answer('Sent', [1], [1]), [{ folder: 'INBOX', uidValidity: 7, uids: [2] }]],
    ['it is missing again', answer('INBOX', [1, 2, 3], [2, 3], [2]), [{ folder: 'INBOX', uidValidity: 7, uids: [2] }]],
  ])('after a gap in INBOX, when %s', (_, folder, gaps) => {
    const before: SyncGap[] = [{ folder: 'INBOX', uidValidity: 7, uids: [2] }];
    expect(gapsAfterSync(before, [folder])).toEqual(gaps);
  });

  it('joins the UIDs still missing with the new ones, ascending and each once', () => {
    const before: SyncGap[] = [{ folder: 'INBOX', uidValidity: 7, uids: [5, 9, 11] }];
    const folder = answer('INBOX', [3, 5, 7, 9, 11, 12], [9], [12, 7, 5, 3, 7]);
    expect(gapsAfterSync(before, [folder])).toEqual([{ folder: 'INBOX', uidValidity: 7, uids: [3, 5, 7, 11, 12] }]);
  });

  it('changes nothing when nothing was missing before or now', () => {
    const first = sync(start(), answer('INBOX', [1, 2], [1, 2]));
    expect(sync(first, answer('INBOX', [1, 2], []))).toBe(first);
    const gaps: SyncGap[] = [{ folder: 'INBOX', uidValidity: 7, uids: [2] }];
    expect(gapsAfterSync(gaps, [answer('INBOX', [1, 2, 3], [3], [2])])).toBe(gaps);
  });

  it('holds a gap found by a page of older letters', () => {
    const held = sync(start(), answer('INBOX', [10, 11, 12], [11, 12]));
    const older = sync(held, answer('INBOX', [8, 9, 10, 11, 12], [8, 9, 10], [9]));
    expect(uidsHeld(older, 'INBOX')).toEqual([8, 10, 11, 12]);
    expect(cursorOf(older, 'INBOX')).toBe(8);
  });

  it('keeps the gaps the transport holds over the copy of the accounts a page change brings', () => {
    const gaps: SyncGap[] = [{ folder: 'INBOX', uidValidity: 7, uids: [2] }];
    const stored = [{ ...acc, syncGaps: gaps }];
    const renamed = [{ ...acc, name: 'Otro nombre' }];
    expect(keepSyncGaps(renamed, stored)).toEqual([{ ...acc, name: 'Otro nombre', syncGaps: gaps }]);
    expect(keepSyncGaps([{ ...acc, syncGaps: [{ folder: 'INBOX', uidValidity: 7, uids: [9] }] }], [acc])).toEqual([acc]);
    expect(keepSyncGaps(stored, stored)).toBe(stored);
  });
  // Past what the engine takes as call arguments (some 125,000 here, 640,000 in WebKit), yet quick when linear.
  it('holds a server that lists 300,000 missing UIDs and delivers one without breaking the cursor', () => {
    const missing = Array.from({ length: 300_000 }, (_, i) => i + 2);
    const out = sync(start(), { name: 'INBOX', uidValidity: 7, uids: [1, ...missing], messages: [fetched('INBOX', 1)], missingUids: missing });
    expect(cursorOf(out, 'INBOX')).toBe(1);
    const gap = out.accounts[0].syncGaps?.[0];
    expect([gap?.uids.length, gap?.uids[0], gap?.uids.at(-1)]).toEqual([300_000, 2, 300_001]);
  });
});
