import { describe, expect, it } from 'vitest';
import {
  decodeFolderName,
  folderDisplayName,
  folderLabelColor,
  folderLabelId,
  folderOfRef,
  folderRole,
  foldersToSync,
  inboxFolder,
  isAllMail,
  isLabelFolder,
  labelColors,
  localFolder,
  lowestUid,
  normalizeFolderName,
  serverFolderFor,
  syncServerLabels,
} from './folderMapping';
import { dropMessages, patchMessages } from './operations';
import { mailboxWith, message } from './testkit';
import type { Label, Mailbox, Message } from './types';

describe('modified UTF-7 folder names', () => {
  it.each([
    ['Entw&APw-rfe', 'Entwürfe'],
    ['&AMk-l&AOk-ments envoy&AOk-s', 'Éléments envoyés'],
    ['Correo &ZeVnLIqe-', 'Correo 日本語'],
    ['Tom &- Jerry', 'Tom & Jerry'],
    ['[Gmail]/Papelera', '[Gmail]/Papelera'],
    ['Roto &AP', 'Roto &AP'],
    ['Roto &A!-', 'Roto &A!-'],
  ])('%s reads %s', (raw, shown) => {
    expect(decodeFolderName(raw)).toBe(shown);
  });

  it('shows the decoded name and compares decoded names, keeping nothing of the raw form', () => {
    expect(folderDisplayName('[Gmail]/Entw&APw-rfe')).toBe('Entwürfe');
    expect(normalizeFolderName('Papelera de Reciclaje &AOE-')).toBe('papelera de reciclaje a');
    expect(folderRole('Elementos enviados')).toBe('sent');
    expect(folderLabelId('Art&AO0-culos')).toBe('imap:articulos');
  });
});

describe('roles', () => {
  it.each([
    ['INBOX', 'inbox'],
    ['INBOX/Work', 'inbox'],
    ['INBOX.Archivo', 'inbox'],
    ['INBOX.Sent', 'sent'],
    ['INBOX/Drafts', 'drafts'],
    ['INBOX.Trash', 'trash'],
    ['INBOX.Junk', 'spam'],
    ['INBOX.Papelera', 'trash'],
    ['[Gmail]/Sent Mail', 'sent'],
    ['[Gmail]/Todos', 'archive'],
    ['Bandeja de entrada', 'inbox'],
    ['Correo no deseado', 'spam'],
    ['Elementos eliminados', 'trash'],
    ['Trabajo', null],
  ])('%s has the role %s', (name, role) => {
    expect(folderRole(name)).toBe(role);
  });

  it('maps local folders to server folders and back', () => {
    const names = ['INBOX.Sent', 'INBOX', 'INBOX.Archivo', 'Archive', '[Gmail]/Todos'];
    expect(inboxFolder(names)).toBe('INBOX');
    expect(serverFolderFor('sent', names)).toBe('INBOX.Sent');
    expect(serverFolderFor('box', names)).toBe('Archive');
    expect(serverFolderFor('snoozed', names)).toBeUndefined();
    expect(serverFolderFor('outbox', names)).toBeUndefined();
    expect(serverFolderFor('trash', names)).toBeUndefined();
    expect(localFolder('INBOX.Archivo')).toBe('inbox');
    expect(localFolder('Clientes')).toBe('inbox');
  });

  it('syncs the inbox first and never an "all mail" folder', () => {
    expect(foldersToSync(['[Gmail]/Enviados', '[Gmail]/Todos', 'INBOX', 'Trabajo', 'INBOX', ''])).toEqual(['INBOX', '[Gmail]/Enviados', 'Trabajo']);
    expect(isAllMail('[Gmail]/Todos los mensajes')).toBe(true);
  });

  it.each([
    [{ folder: 'Trabajo' }, 'inbox'],
    [{ folder: 'Trabajo', inbox: false }, 'archive'],
    [{ folder: '[Gmail]/Sent Mail', inbox: true }, 'inbox'],
    [{ folder: '[Gmail]/Sent Mail', inbox: false }, 'sent'],
    [{ folder: 'INBOX', inbox: false }, 'inbox'],
  ])('a copy %o lies in %s', (ref, folder) => {
    expect(folderOfRef({ uid: 1, uidValidity: 1, ...ref })).toBe(folder);
  });
});

describe('labels from server folders', () => {
  it('tells label folders from roles and special folders', () => {
    expect(['Trabajo', 'INBOX', '[Gmail]/Destacados', '[Gmail]/Todos', '[Gmail]', 'Viajes 2026'].map(isLabelFolder)).toEqual([
      true,
      false,
      false,
      false,
      false,
      true,
    ]);
  });

  it('makes one label for "Trabajo" and "trabajo" and keeps user labels', () => {
    const mine: Label = { id: 'l-1', name: 'Viajes', color: '#000000' };
    const labels = syncServerLabels([mine], ['Trabajo', 'trabajo', 'INBOX', 'Viajes']);
    expect(labels).toEqual([
      { ...mine, source: 'server' },
      { id: 'imap:trabajo', name: 'Trabajo', color: folderLabelColor('Trabajo'), source: 'server' },
    ]);
    expect(labelColors).toContain(labels[1].color);
    expect(syncServerLabels(labels, ['trabajo', 'Viajes'])).toBe(labels);
  });

  it('drops a server label whose folder no longer qualifies', () => {
    const stale: Label = { id: 'imap:enviados', name: 'Enviados', color: '#000000', source: 'server' };
    expect(syncServerLabels([stale], [])).toEqual([]);
  });
});

describe('the lowest UID held, kept along the lists asked about', () => {
  const held = (uid: number, folder = 'INBOX', accountId = 'acc-1'): Message =>
    message(`${accountId}-${folder}-${uid}`, { accountId, remote: { folder, uid, uidValidity: 7 } });
  const page = (from: number, to: number, folder = 'INBOX') => Array.from({ length: to - from + 1 }, (_, i) => held(to - i, folder));
  const fromScratch = (mb: Mailbox, accountId: string, folder: string) => {
    const uids = mb.messages.filter((m) => m.accountId === accountId && m.remote?.folder === folder && m.remote.uid > 0).map((m) => m.remote!.uid);
    return uids.length ? Math.min(...uids) : 0;
  };
  const start = mailboxWith([...page(401, 500), ...page(30, 40, 'Archive'), held(350, 'INBOX', 'acc-2'), message('local')]);
  const steps: [string, (mb: Mailbox) => Mailbox, string, string][] = [
    ['a page of older letters after the rest', (mb) => ({ ...mb, messages: [...mb.messages, ...page(301, 400)] }), 'acc-1', 'INBOX'],
    ['another page in front', (mb) => ({ ...mb, messages: [...page(201, 300), ...mb.messages] }), 'acc-1', 'INBOX'],
    ['the lowest deleted', (mb) => dropMessages(mb, ['acc-1-INBOX-201']), 'acc-1', 'INBOX'],
    ['a letter above it deleted', (mb) => dropMessages(mb, ['acc-1-INBOX-450']), 'acc-1', 'INBOX'],
    [
      'the lowest moved to another folder in place',
      (mb) => patchMessages(mb, ['acc-1-INBOX-202'], { remote: { folder: 'Archive', uid: 12, uidValidity: 7 } }),
      'acc-1',
      'INBOX',
    ],
    ['the other folder asked', (mb) => mb, 'acc-1', 'Archive'],
    [
      'a copy in place given a lower UID',
      (mb) => patchMessages(mb, ['acc-1-INBOX-300'], { remote: { folder: 'INBOX', uid: 3, uidValidity: 7 } }),
      'acc-1',
      'INBOX',
    ],
    ['an UID of 0 (appended, not numbered yet)', (mb) => ({ ...mb, messages: [...mb.messages, held(0)] }), 'acc-1', 'INBOX'],
    ['the other account asked', (mb) => mb, 'acc-2', 'INBOX'],
    ['the other account given a lower one', (mb) => ({ ...mb, messages: [...mb.messages, held(2, 'INBOX', 'acc-2')] }), 'acc-1', 'INBOX'],
    ['reordered', (mb) => ({ ...mb, messages: [...mb.messages].reverse() }), 'acc-1', 'INBOX'],
    ['a list unrelated to the last', () => mailboxWith([...page(900, 1000), ...page(50, 60, 'Archive')]), 'acc-1', 'INBOX'],
    ['every INBOX letter gone', (mb) => ({ ...mb, messages: mb.messages.filter((m) => m.remote?.folder !== 'INBOX') }), 'acc-1', 'INBOX'],
    ['emptied', (mb) => ({ ...mb, messages: [] }), 'acc-1', 'INBOX'],
  ];

  it('equals the lowest worked out from every message after each step', () => {
    let mb = start;
    expect(lowestUid(mb, 'acc-1', 'INBOX')).toBe(401);
    for (const [name, change, accountId, folder] of steps) {
      mb = change(mb);
      expect(lowestUid(mb, accountId, folder), name).toBe(fromScratch(mb, accountId, folder));
      // asked again for the same list, and for an earlier list after it
      expect(lowestUid(mb, accountId, folder), name).toBe(fromScratch(mb, accountId, folder));
    }
    expect(lowestUid(start, 'acc-1', 'INBOX')).toBe(401);
  });
});
