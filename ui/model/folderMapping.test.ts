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
  normalizeFolderName,
  serverFolderFor,
  syncServerLabels,
} from './folderMapping';
import type { Label } from './types';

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
