import { describe, expect, it } from 'vitest';
import { folderCursors, mergeImapSync } from './imapMerge';
import type { FolderSync, ImapMessage } from './serverRecords';
import { answerInParts } from './syncParts';
import { account, mailboxWith, parsedSync } from './testkit';
import type { Mailbox } from './types';

const acc = account('acc-1', { email: 'yo@example.test' });

const fetched = (folder: string, uid: number, size = 1000): ImapMessage => ({
  folder,
  uid,
  uidValidity: 7,
  flags: [],
  size,
  parsed: parsedSync({ subject: `${folder} ${uid}`, messageId: `<${folder}-${uid}@x>` }),
});

const folder = (name: string, uids: number[], deliver: number[], missing: number[] = []): FolderSync => ({
  name,
  uidValidity: 7,
  uids,
  messages: deliver.map((uid) => fetched(name, uid)),
  ...(missing.length ? { missingUids: missing } : {}),
});

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
const merge = (mailbox: Mailbox, folders: FolderSync[]) => mergeImapSync(mailbox, acc, { folders });
const held = (mailbox: Mailbox, name: string) =>
  mailbox.messages
    .filter((m) => m.remote?.folder === name)
    .map((m) => m.remote!.uid)
    .sort((a, b) => a - b);

describe('a sync answer in parts', () => {
  it('leaves an answer within one part as it is', () => {
    const answer = [folder('INBOX', [1, 2], [1, 2])];
    const parts = answerInParts(answer, 10_000);
    expect(parts).toHaveLength(1);
    expect(parts[0][0]).toBe(answer[0]);
  });

  it('hands every letter over once, in order, each part within its budget, the later ones as missing', () => {
    // Descending UIDs and a folder's own missing list: the parts must not lean on either.
    const answer = [folder('INBOX', range(1, 40), range(11, 40).reverse(), [5]), folder('Sent', range(1, 10), range(1, 10))];
    const parts = answerInParts(answer, 6 * 1512);
    expect(parts.length).toBe(7);
    const handed = parts.flatMap((part) => part.flatMap((f) => f.messages.map((m) => `${m.folder} ${m.uid}`)));
    expect(handed).toEqual(answer.flatMap((f) => f.messages.map((m) => `${m.folder} ${m.uid}`)));
    parts.forEach((part, k) => {
      expect(part.map((f) => [f.name, f.uids])).toEqual(answer.map((f) => [f.name, f.uids]));
      expect(part.reduce((n, f) => n + f.messages.length, 0)).toBeLessThanOrEqual(6);
      const later = parts.slice(k + 1).flatMap((p) => p.flatMap((f) => f.messages));
      for (const f of part) {
        const own = answer.find((a) => a.name === f.name)!.missingUids ?? [];
        const expected = [...own, ...later.filter((m) => m.folder === f.name).map((m) => m.uid)];
        expect(f.missingUids ?? [], `${f.name} in part ${k}`).toEqual(expected);
      }
    });
  });

  it('never exceeds its number of parts: a huge answer gets bigger parts', () => {
    const answer = [folder('INBOX', range(1, 1000), range(1, 1000))];
    const parts = answerInParts(answer, 1512);
    expect(parts).toHaveLength(64);
    expect(parts.flatMap((p) => p[0].messages)).toHaveLength(1000);
  });

  it('merged part by part, ends where one merge ends; stopped after any part, the next sync brings the rest once', () => {
    const before = merge(mailboxWith([], { accounts: [acc] }), [folder('INBOX', range(1, 10), range(1, 10))]);
    const listing = range(1, 40);
    const answer = [folder('INBOX', listing, range(11, 40).reverse())];
    const whole = merge(before, answer);
    const parts = answerInParts(answer, 8 * 1512);
    expect(parts.length).toBeGreaterThan(2);

    let stepped = before;
    for (const [k, part] of parts.entries()) {
      stepped = merge(stepped, part);
      if (k === parts.length - 1) break;
      // A stop here: the next start syncs from the cursors the stored mailbox gives.
      const cursor = folderCursors(stepped, 'acc-1').find((c) => c.name === 'INBOX')!.lastUid;
      expect(cursor, `after part ${k}`).toBe(10);
      const again = merge(stepped, [
        folder(
          'INBOX',
          listing,
          listing.filter((uid) => uid > cursor),
        ),
      ]);
      expect(held(again, 'INBOX'), `after part ${k}`).toEqual(listing);
      expect(again.messages).toHaveLength(40);
      expect(again.accounts[0].syncGaps).toBeUndefined();
    }
    expect(held(stepped, 'INBOX')).toEqual(listing);
    expect(stepped.accounts).toEqual(whole.accounts);
    expect(new Set(stepped.messages)).toHaveLength(40);
    const byId = (m: Mailbox) => new Map(m.messages.map((x) => [x.id, { ...x, receivedAt: undefined }]));
    expect(byId(stepped)).toEqual(byId(whole));
  });
});
