import { describe, expect, it } from 'vitest';
import { imapMessageId, messageFromFetched } from './fetchedMessage';
import { folderCursors, mergeImapSync } from './imapMerge';
import type { FolderSync, ImapMessage, ParsedSync } from './serverRecords';
import { account, mailboxWith, message, parsedSync } from './testkit';
import type { Mailbox, Message } from './types';

const acc = account('acc-1', { email: 'yo@example.test' });

const parsed = (over: Partial<ParsedSync> = {}): ParsedSync => parsedSync({ text: 'Uno\r\n\r\nDos', preview: 'Uno', ...over });

function fetched(folder: string, uid: number, over: Partial<ParsedSync> = {}, flags: string[] = []): ImapMessage {
  return { folder, uid, uidValidity: 7, flags, size: 100, parsed: parsed(over) };
}

function folder(name: string, messages: ImapMessage[], uids: number[] = messages.map((m) => m.uid), inboxUids?: number[]): FolderSync {
  return { name, uidValidity: 7, uids, messages, ...(inboxUids ? { inboxUids } : {}) };
}

const sync = (mailbox: Mailbox, ...folders: FolderSync[]) => mergeImapSync(mailbox, acc, { folders });
const own = (mailbox: Mailbox) => mailbox.messages.filter((m) => m.accountId === acc.id);
const empty = () => mailboxWith([], { accounts: [acc] });

describe('messageFromFetched', () => {
  it('reads a server message into a local one', () => {
    const m = messageFromFetched(
      acc,
      fetched(
        'INBOX.Archivo',
        4,
        {
          messageId: ' <ABC@x> ',
          subject: 'RE: Fwd[2]: Plan',
          html: '<img src="https://t.example/p.gif">',
          attachments: [{ name: 'a.pdf', mime: '', size: 9 }],
        },
        ['\\Seen', '\\Flagged'],
      ),
    );
    expect(m).toMatchObject({
      id: imapMessageId('acc-1', 'INBOX.Archivo', 7, 4),
      threadId: 'th-acc-1-plan',
      folder: 'inbox',
      unread: false,
      starred: true,
      body: ['Uno', 'Dos'],
      remoteMessageId: 'ABC@x',
      trackingBlocked: 1,
      date: '2026-03-01T10:00:00.000Z',
      remote: { folder: 'INBOX.Archivo', uid: 4, uidValidity: 7 },
      attachments: [{ id: `${imapMessageId('acc-1', 'INBOX.Archivo', 7, 4)}-att-0`, mime: 'application/octet-stream', kind: 'pdf' }],
    });
  });

  it('keeps the References chain as the thread a reply continues, whose last link is the parent', () => {
    expect(messageFromFetched(acc, fetched('INBOX', 1, { references: ['a@x', 'B@x'] })).thread).toEqual({ inReplyTo: 'B@x', references: ['a@x', 'B@x'] });
    expect(messageFromFetched(acc, fetched('INBOX', 1, { references: ['<a@x>', '  '] })).thread).toEqual({ inReplyTo: 'a@x', references: ['a@x'] });
    expect(messageFromFetched(acc, fetched('INBOX', 1, { references: [' '] }))).not.toHaveProperty('thread');
    expect(messageFromFetched(acc, fetched('INBOX', 1))).not.toHaveProperty('thread');
  });

  it('gives a message without sender the account as sender', () => {
    const m = messageFromFetched(acc, fetched('INBOX', 1, { from: [] }));
    expect(m.from.email).toBe('yo@example.test');
  });
});

describe('mergeImapSync', () => {
  it('makes one Message-ID in INBOX and Work one message in the inbox labelled "imap:work"', () => {
    const out = sync(empty(), folder('INBOX', [fetched('INBOX', 1, { messageId: '<m1@x>' })]), folder('Work', [fetched('Work', 9, { messageId: '<m1@x>' })]));
    expect(own(out)).toHaveLength(1);
    const [m] = own(out);
    expect(m.folder).toBe('inbox');
    expect(m.labels).toEqual(['imap:work']);
    expect([m.remote, ...(m.remotes ?? [])].map((r) => r?.folder)).toEqual(['INBOX', 'Work']);
    expect(out.labels.find((l) => l.id === 'imap:work')).toMatchObject({ name: 'Work', source: 'server' });
  });

  it('keeps a Message-ID as written and still joins copies whose ids differ only in case', () => {
    // Mailboxes saved before ids kept their case hold them lower-cased.
    const stored = mailboxWith(
      [message('old', { accountId: acc.id, remoteMessageId: 'cahx9q@mail.example', remote: { folder: 'INBOX', uid: 1, uidValidity: 7 } })],
      {
        accounts: [acc],
      },
    );
    const out = sync(
      stored,
      folder('INBOX', [fetched('INBOX', 1, { messageId: '<CAHx9Q@mail.example>' })]),
      folder('Work', [fetched('Work', 3, { messageId: '<CAHX9Q@MAIL.EXAMPLE>' })]),
    );
    expect(own(out)).toHaveLength(1);
    const fresh = sync(empty(), folder('INBOX', [fetched('INBOX', 2, { messageId: ' <CAHx9Q@mail.example> ' })]));
    expect(own(fresh)[0].remoteMessageId).toBe('CAHx9Q@mail.example');
  });

  it('keeps two messages without Message-ID apart in one folder and joins them across folders', () => {
    const same = { subject: 'Aviso', date: '2026-03-02T08:00:00Z' };
    const oneFolder = sync(empty(), folder('INBOX', [fetched('INBOX', 1, same), fetched('INBOX', 2, same)]));
    expect(own(oneFolder)).toHaveLength(2);
    const first = sync(empty(), folder('INBOX', [fetched('INBOX', 1, same)]));
    // A fetched message without Message-ID that matches no copy arrives as new; the stored
    // copies are grouped at the next sync.
    const twoFolders = sync(sync(first, folder('Avisos', [fetched('Avisos', 5, same)])), folder('INBOX', [], [1]), folder('Avisos', [], [5]));
    expect(own(twoFolders)).toHaveLength(1);
    const [joined] = own(twoFolders);
    expect([joined.remote, ...(joined.remotes ?? [])].map((r) => `${r?.folder}:${r?.uid}`).sort()).toEqual(['Avisos:5', 'INBOX:1']);
    expect(own(sync(twoFolders, folder('INBOX', [], [1]), folder('Avisos', [], [5])))).toHaveLength(1);
  });

  it('files "INBOX.Archivo" under the inbox and "Trabajo" with "trabajo" under one label', () => {
    const out = sync(
      empty(),
      folder('INBOX.Archivo', [fetched('INBOX.Archivo', 1, { messageId: '<a@x>' })]),
      folder('Trabajo', [fetched('Trabajo', 1, { messageId: '<b@x>' })]),
      folder('trabajo', [fetched('trabajo', 1, { messageId: '<c@x>' })]),
    );
    expect(own(out).find((m) => m.remoteMessageId === 'a@x')?.folder).toBe('inbox');
    expect(out.labels.filter((l) => l.source === 'server')).toHaveLength(1);
    expect(own(out).filter((m) => m.labels.includes('imap:trabajo'))).toHaveLength(2);
  });

  it('keeps the sent copy primary while it exists and falls back to the inbox copy', () => {
    const sent = sync(empty(), folder('Sent', [fetched('Sent', 3, { messageId: '<s@x>' })]));
    const both = sync(sent, folder('INBOX', [fetched('INBOX', 8, { messageId: '<s@x>' })]));
    expect(own(both)).toHaveLength(1);
    expect(own(both)[0]).toMatchObject({ folder: 'sent', remote: { folder: 'Sent', uid: 3 } });
    const gone = sync(both, folder('Sent', [], []));
    expect(own(gone)[0]).toMatchObject({ id: own(sent)[0].id, folder: 'inbox', remote: { folder: 'INBOX', uid: 8 } });
    expect(own(gone)[0].remotes).toBeUndefined();
  });

  it('removes a message moved out of a listed folder and keeps one in a folder not listed', () => {
    const start = sync(empty(), folder('INBOX', [fetched('INBOX', 1)]), folder('Old', [fetched('Old', 2, { subject: 'Viejo' })]));
    const out = sync(start, folder('INBOX', [], []));
    expect(own(out).map((m) => m.remote?.folder)).toEqual(['Old']);
  });

  it('replaces a draft appended without UID by the server copy, keeping its id and its local state', () => {
    const draft = message('d-1', {
      accountId: 'acc-1',
      subject: 'Borrador',
      folder: 'drafts',
      stamps: ['s-1'],
      labels: ['l-mine'],
      remote: { folder: 'Drafts', uid: 0, uidValidity: 0 },
    });
    const out = sync(mailboxWith([draft], { accounts: [acc] }), folder('Drafts', [fetched('Drafts', 12, { subject: 'Borrador' })]));
    expect(own(out)).toHaveLength(1);
    expect(own(out)[0]).toMatchObject({ id: 'd-1', stamps: ['s-1'], labels: ['l-mine'], remote: { folder: 'Drafts', uid: 12, uidValidity: 7 } });
    expect(own(out)[0].remotes).toBeUndefined();
  });

  it('lets one placeholder stand for one server message only', () => {
    const draft = message('d-1', { accountId: 'acc-1', subject: 'Hola', folder: 'drafts', remote: { folder: 'Drafts', uid: 0, uidValidity: 0 } });
    const out = sync(mailboxWith([draft], { accounts: [acc] }), folder('Drafts', [fetched('Drafts', 1), fetched('Drafts', 2)]));
    expect(own(out)).toHaveLength(2);
  });

  it('pairs placeholders of one folder and subject with server messages in list order, and only there', () => {
    // Distinct dates, so that no two of them are one letter by their identity.
    const draft = (id: string, subject: string, serverFolder = 'Drafts') =>
      message(id, {
        accountId: 'acc-1',
        subject,
        date: `2026-01-0${id.slice(-1)}T00:00:00.000Z`,
        folder: 'drafts',
        remote: { folder: serverFolder, uid: 0, uidValidity: 0 },
      });
    const local = [draft('d-4', 'Hola', 'Sent'), draft('d-1', 'Hola'), draft('d-2', 'Otra'), draft('d-3', 'RE: Hola')];
    const out = sync(
      mailboxWith(local, { accounts: [acc] }),
      folder('Drafts', [fetched('Drafts', 5, { subject: 'Hola' }), fetched('Drafts', 6, { subject: 'Hola' })]),
    );
    const uidOf = (id: string) => own(out).find((m) => m.id === id)?.remote?.uid;
    expect(['d-1', 'd-2', 'd-3', 'd-4'].map(uidOf)).toEqual([5, 0, 6, 0]);
    expect(own(out)).toHaveLength(4);
  });

  it('replaces a copy an append named (UIDVALIDITY 0) by the server copy with the same folder and UID', () => {
    const old = sync(empty(), folder('Sent', [fetched('Sent', 3, { messageId: '<o@x>' })]));
    const appended = message('out-1', {
      accountId: 'acc-1',
      folder: 'sent',
      subject: 'Enviado',
      remoteMessageId: 'n@x',
      remote: { folder: 'Sent', uid: 4, uidValidity: 0 },
    });
    const before = { ...old, messages: [appended, ...old.messages] };
    expect(folderCursors(before, 'acc-1')).toEqual([{ name: 'Sent', uidValidity: 7, lastUid: 3 }]);
    const out = sync(before, folder('Sent', [fetched('Sent', 4, { messageId: '<n@x>', subject: 'Enviado' })], [3, 4]));
    const m = own(out).find((x) => x.id === 'out-1');
    expect(m?.remote).toEqual({ folder: 'Sent', uid: 4, uidValidity: 7 });
    expect(m?.remotes).toBeUndefined();
    expect(own(out)).toHaveLength(2);
    expect(folderCursors(out, 'acc-1')).toEqual([{ name: 'Sent', uidValidity: 7, lastUid: 4 }]);
  });

  it('builds cursors from every copy, so a label folder is not fetched anew', () => {
    const out = sync(empty(), folder('INBOX', [fetched('INBOX', 1, { messageId: '<m@x>' })]), folder('Work', [fetched('Work', 40, { messageId: '<m@x>' })]));
    expect(folderCursors(out, 'acc-1')).toEqual([
      { name: 'INBOX', uidValidity: 7, lastUid: 1 },
      { name: 'Work', uidValidity: 7, lastUid: 40 },
    ]);
  });

  it('restarts a cursor whose folder changed its UIDVALIDITY', () => {
    const a = message('a', { accountId: 'acc-1', remote: { folder: 'INBOX', uid: 9, uidValidity: 7 } });
    const b = message('b', { accountId: 'acc-1', remote: { folder: 'INBOX', uid: 3, uidValidity: 8 } });
    expect(folderCursors(mailboxWith([a, b], { accounts: [acc] }), 'acc-1')).toEqual([{ name: 'INBOX', uidValidity: 8, lastUid: 0 }]);
  });

  it('keeps a snoozed or boxed message where it is while the server leaves its copy alone', () => {
    const start = sync(empty(), folder('INBOX', [fetched('INBOX', 1)]), folder('Archive', [fetched('Archive', 2, { subject: 'Caja' })]));
    const [inInbox, inArchive] = own(start);
    const local = {
      ...start,
      messages: start.messages.map((m) =>
        m === inInbox
          ? { ...m, folder: 'snoozed' as const, snoozedUntil: '2030-01-01T00:00:00.000Z' }
          : m === inArchive
            ? { ...m, folder: 'box' as const, boxId: 'b-1' }
            : m,
      ),
    };
    const out = sync(local, folder('INBOX', [], [1]), folder('Archive', [], [2]));
    expect(out).toBe(local);
    const moved = sync(local, folder('INBOX', [], []), folder('Trash', [fetched('Trash', 5)]), folder('Archive', [], [2]));
    expect(own(moved).find((m) => m.remote?.folder === 'Trash')?.folder).toBe('trash');
  });

  it('keeps a boxed message in its box when the archive copy the push made is fetched', () => {
    const boxed = message('b-msg', {
      accountId: 'acc-1',
      folder: 'box',
      boxId: 'box-1',
      remoteMessageId: 'bx@x',
      remote: { folder: 'Archive', uid: 31, uidValidity: 0 },
    });
    const out = sync(mailboxWith([boxed], { accounts: [acc] }), folder('Archive', [fetched('Archive', 31, { messageId: '<bx@x>' })]));
    expect(own(out)).toHaveLength(1);
    expect(own(out)[0]).toMatchObject({ id: 'b-msg', folder: 'box', boxId: 'box-1', remote: { folder: 'Archive', uid: 31, uidValidity: 7 } });
    const trashed = sync(out, folder('Archive', [], []), folder('Trash', [fetched('Trash', 2, { messageId: '<bx@x>' })]));
    expect(own(trashed)[0]).toMatchObject({ id: 'b-msg', folder: 'trash' });
    expect(own(trashed)[0].boxId).toBeUndefined();
  });

  it('applies the Gmail inbox probe to copies', () => {
    const start = sync(empty(), folder('Work', [fetched('Work', 1, { messageId: '<w@x>' })], [1], [1]));
    expect(own(start)[0]).toMatchObject({ folder: 'inbox', remote: { inbox: true } });
    const archived = sync(start, folder('Work', [], [1], []));
    expect(own(archived)[0]).toMatchObject({ folder: 'archive', remote: { inbox: false } });
  });

  it.each([
    ['one UID in place of another', [1, 2, 4], [1, 2, 3], ['1', '2']],
    ['one UID fewer', [1, 2, 3], [1, 2], ['1', '2']],
    ['the same UIDs', [1, 2, 3], [1, 2, 3], ['1', '2', '3']],
    ['the same UIDs reordered', [1, 2, 3], [3, 2, 1], ['1', '2', '3']],
  ])('reads each answer’s UIDs as listed, one answer after another (%s)', (_, first, second, want) => {
    const letters = [1, 2, 3, 4].map((uid) => fetched('INBOX', uid, { subject: String(uid), messageId: `<m${uid}@x>` }));
    const start = sync(empty(), folder('INBOX', letters));
    // what neither answer lists has gone from the server
    const out = sync(sync(start, folder('INBOX', [], first)), folder('INBOX', [], second));
    expect(
      own(out)
        .map((m) => m.subject)
        .sort(),
    ).toEqual(want);
  });

  it('returns the very same mailbox when the sync changed nothing', () => {
    const start = sync(
      empty(),
      folder('INBOX', [fetched('INBOX', 1), fetched('INBOX', 2, { subject: 'Otro' })]),
      folder('Work', [fetched('Work', 3, { subject: 'W' })]),
    );
    expect(sync(start, folder('INBOX', [], [1, 2]), folder('Work', [], [3]))).toBe(start);
  });

  it('leaves other accounts and messages without server copies alone', () => {
    const local = message('local-1', { accountId: 'acc-1' });
    const other = message('o-1', { accountId: 'acc-2', remote: { folder: 'INBOX', uid: 1, uidValidity: 7 } });
    const out = sync(mailboxWith([local, other], { accounts: [acc] }), folder('INBOX', [fetched('INBOX', 1)]));
    expect(out.messages.slice(1)).toEqual([local, other]);
    expect(out.messages[1]).toBe(local);
  });

  it('keeps labels and stamps of a duplicate it absorbs', () => {
    const a = message('a', { accountId: 'acc-1', remoteMessageId: 'd@x', labels: ['l-a'], remote: { folder: 'INBOX', uid: 1, uidValidity: 7 } });
    const b = message('b', {
      accountId: 'acc-1',
      remoteMessageId: 'd@x',
      labels: ['l-b'],
      stamps: ['s-b'],
      folder: 'archive',
      remote: { folder: 'Archive', uid: 2, uidValidity: 7 },
    });
    const out = sync(mailboxWith([b, a] as Message[], { accounts: [acc] }), folder('INBOX', [], [1]), folder('Archive', [], [2]));
    expect(own(out)).toHaveLength(1);
    expect(own(out)[0]).toMatchObject({ id: 'a', labels: ['l-b', 'l-a'], stamps: ['s-b'] });
  });
});
