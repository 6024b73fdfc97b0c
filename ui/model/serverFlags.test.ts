import { describe, expect, it } from 'vitest';
import { mergeImapSync } from './imapMerge';
import type { FolderSync, ImapMessage } from './serverRecords';
import { account, mailboxWith, parsedSync } from './testkit';
import type { Mailbox } from './types';

const acc = account('acc-1', { email: 'yo@example.test' });
const other = account('acc-2', { email: 'otra@example.test' });

function fetched(folder: string, uid: number, flags: string[] = []): ImapMessage {
  return { folder, uid, uidValidity: 7, flags, size: 100, parsed: parsedSync({ subject: `Carta ${uid}`, messageId: `m${uid}@x` }) };
}

const folder = (name: string, messages: ImapMessage[], uids: number[], knownFlags?: [number, string[]][]): FolderSync => ({
  name,
  uidValidity: 7,
  uids,
  messages,
  ...(knownFlags ? { knownFlags } : {}),
});

/** Two letters fetched unread into INBOX, one of them starred. */
function synced(): Mailbox {
  const first = mergeImapSync(mailboxWith([], { accounts: [acc, other] }), acc, {
    folders: [folder('INBOX', [fetched('INBOX', 1), fetched('INBOX', 2, ['\\Flagged'])], [1, 2])],
  });
  return first;
}
const flagsOf = (mailbox: Mailbox) => mailbox.messages.map((m) => [m.remote?.uid, m.unread, m.starred]).sort();

describe('the server flags of known messages', () => {
  it.each([
    [
      'read and unstarred elsewhere',
      [
        [1, ['\\Seen']],
        [2, ['\\Seen']],
      ],
      [
        [1, false, false],
        [2, false, false],
      ],
    ],
    [
      'starred elsewhere, the other left alone',
      [
        [1, ['\\Flagged']],
        [2, ['\\Flagged']],
      ],
      [
        [1, true, true],
        [2, true, true],
      ],
    ],
    [
      'a keyword is not a flag of ours',
      [
        [1, ['$Label1']],
        [2, ['\\Flagged', '\\Recent']],
      ],
      [
        [1, true, false],
        [2, true, true],
      ],
    ],
  ] as [string, [number, string[]][], unknown[]][])('%s', (_, known, expected) => {
    const after = mergeImapSync(synced(), acc, { folders: [folder('INBOX', [], [1, 2], known)] });
    expect(flagsOf(after)).toEqual(expected);
  });

  it('leaves the mailbox itself when nothing changed, and when the answer says nothing of known messages', () => {
    const before = synced();
    expect(
      mergeImapSync(before, acc, {
        folders: [
          folder(
            'INBOX',
            [],
            [1, 2],
            [
              [1, []],
              [2, ['\\Flagged']],
            ],
          ),
        ],
      }),
    ).toBe(before);
    expect(mergeImapSync(before, acc, { folders: [folder('INBOX', [], [1, 2])] })).toBe(before);
  });

  it('takes flags only for its own account, its own folder and the same UIDVALIDITY', () => {
    const before = synced();
    const renumbered: FolderSync = { ...folder('INBOX', [], [1, 2], [[1, ['\\Seen']]]), uidValidity: 8 };
    expect(flagsOf(mergeImapSync(before, acc, { folders: [renumbered] })).filter(([uid]) => uid === 1)).toEqual([[1, true, false]]);
    expect(flagsOf(mergeImapSync(before, other, { folders: [folder('INBOX', [], [1, 2], [[1, ['\\Seen']]])] }))).toEqual(flagsOf(before));
    expect(flagsOf(mergeImapSync(before, acc, { folders: [folder('INBOX', [], [1, 2]), folder('Archive', [], [1], [[1, ['\\Seen']]])] }))).toEqual(
      flagsOf(before),
    );
  });
});
