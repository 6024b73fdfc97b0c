import { resolveMotif } from '../../model/boxes';
import { stampNameSource } from '../../model/stampText';
import type { BoxShape, MailboxShape, MessageShape } from '../shapes';
import { defaultLabelKey } from '../../model/labelText';
import { muteState } from './mute';
import { snoozeItem } from './snooze';
import type { MenuItem } from './types';

const lower = (s: string) => s.trim().toLowerCase();

/** Whether "reply to all" would put anyone in Cc beyond the reply target and ourselves. */
export function canReplyAll(message: Pick<MessageShape, 'from' | 'to' | 'cc' | 'replyTo'>, own: readonly string[]): boolean {
  const mine = new Set(own.map(lower));
  const target = lower(message.replyTo?.[0]?.email || message.from.email);
  return [...(message.to ?? []), ...(message.cc ?? [])].some((p) => {
    const e = lower(p.email);
    return e !== '' && e !== target && !mine.has(e);
  });
}

function boxSubmenu(ids: string[], boxes: readonly BoxShape[]): MenuItem | null {
  if (boxes.length === 0) return null;
  return {
    id: 'move-to-box',
    labelKey: 'menu.moveToBox',
    icon: 'box',
    command: { kind: 'none' },
    submenu: boxes.map((b) => ({ id: `box-${b.id}`, text: b.name, icon: 'box', command: { kind: 'move-to-box', ids, boxId: b.id } })),
  };
}

function labelSubmenu(ids: string[], mailbox: MailboxShape): MenuItem | null {
  if (mailbox.labels.length === 0) return null;
  return {
    id: 'label',
    labelKey: 'menu.label',
    icon: 'label',
    command: { kind: 'none' },
    submenu: mailbox.labels.map((l) => ({
      id: `label-${l.id}`,
      ...((key) => (key ? { labelKey: key } : { text: l.name }))(defaultLabelKey(l)),
      icon: 'label',
      command: { kind: 'toggle-label', ids, labelId: l.id },
    })),
  };
}

function stampSubmenu(ids: string[], mailbox: MailboxShape): MenuItem | null {
  const stamps = mailbox.stamps.filter((s) => s.enabled);
  if (stamps.length === 0) return null;
  const many = ids.length > 1;
  return {
    id: 'stamp',
    labelKey: many ? 'menu.stampMany' : 'menu.stamp',
    count: many ? ids.length : undefined,
    icon: 'stamp',
    command: { kind: 'none' },
    submenu: stamps.map((s) => {
      const source = stampNameSource(s, mailbox.motifs);
      const { icon, tint } = resolveMotif(s.motif, mailbox.motifs);
      return {
        id: `stamp-${s.id}`,
        ...('key' in source ? { labelKey: source.key } : { text: source.text }),
        mark: { icon, tint },
        command: { kind: 'stamp', ids, stampId: s.id },
      };
    }),
  };
}

const present = <T>(items: (T | null | false | undefined)[]): T[] => items.filter((i): i is T => Boolean(i));

export interface MessageMenuInput {
  message: MessageShape;
  own: readonly string[];
  mailbox: MailboxShape;
  now?: Date;
  desktop: boolean;
}

export function messageMenuItems({ message, own, mailbox, now = new Date(), desktop }: MessageMenuInput): MenuItem[] {
  const id = message.id;
  const ids = [id];
  const inTrash = message.folder === 'trash';
  const mute = muteState(message, mailbox.rules);
  const contact = mailbox.contacts.find((c) => lower(c.email) === lower(message.from.email));
  const bothMuted = mute.mutedThread && mute.mutedSender;
  const linked = mailbox.events.some((e) => e.linkedMessageId === id);
  return present<MenuItem>([
    { id: 'open', labelKey: 'menu.open', icon: 'open', command: { kind: 'open', id } },
    { id: 'reply', labelKey: 'mail.reply', icon: 'reply', separatorBefore: true, command: { kind: 'reply', id } },
    canReplyAll(message, own) && { id: 'reply-all', labelKey: 'mail.replyAll', icon: 'reply-all', command: { kind: 'reply-all', id } },
    { id: 'forward', labelKey: 'mail.forward', icon: 'forward', command: { kind: 'forward', id } },
    !inTrash && {
      id: 'archive',
      labelKey: 'mail.archive',
      icon: 'archive',
      separatorBefore: true,
      disabled: message.folder === 'archive',
      reasonKey: message.folder === 'archive' ? 'menu.reasonArchived' : undefined,
      command: { kind: 'archive', ids },
    },
    snoozeItem(ids, now),
    boxSubmenu(ids, mailbox.boxes ?? []),
    labelSubmenu(ids, mailbox),
    {
      id: 'read',
      labelKey: message.unread ? 'mail.markRead' : 'mail.markUnread',
      icon: message.unread ? 'read' : 'unread',
      command: { kind: 'mark-read', ids, read: message.unread },
    },
    {
      id: 'star',
      labelKey: message.starred ? 'mail.unstar' : 'mail.star',
      icon: message.starred ? 'unstar' : 'star',
      command: { kind: 'star', ids, star: !message.starred },
    },
    stampSubmenu(ids, mailbox),
    !mute.mutedThread && {
      id: 'mute-thread',
      labelKey: 'mail.muteThread',
      icon: 'mute-thread',
      separatorBefore: true,
      command: { kind: 'mute-thread', id },
    },
    !mute.mutedSender && {
      id: 'mute-sender',
      labelKey: 'mail.muteSender',
      icon: 'mute-sender',
      separatorBefore: mute.mutedThread,
      command: { kind: 'mute-sender', id },
    },
    contact
      ? { id: 'edit-sender', labelKey: 'menu.editContact', icon: 'contact', separatorBefore: bothMuted, command: { kind: 'edit-contact', id: contact.id } }
      : { id: 'save-sender', labelKey: 'menu.saveSender', icon: 'contact', separatorBefore: bothMuted, command: { kind: 'save-sender', id } },
    Boolean(message.invite) && !linked && { id: 'add-calendar', labelKey: 'mail.addToCalendar', icon: 'calendar', command: { kind: 'add-calendar', id } },
    {
      id: 'export-eml',
      labelKey: 'menu.exportEml',
      icon: 'download',
      separatorBefore: true,
      disabled: !desktop,
      reasonKey: desktop ? undefined : 'menu.reasonNoDesktop',
      command: { kind: 'export-eml', id },
    },
    { id: 'delete', labelKey: inTrash ? 'trash.burn' : 'mail.delete', icon: 'trash', danger: true, separatorBefore: true, command: { kind: 'delete', ids } },
  ]);
}

export interface SelectionMenuInput {
  messages: readonly MessageShape[];
  mailbox: MailboxShape;
  now?: Date;
  desktop: boolean;
}

export function selectionMenuItems({ messages, mailbox, now = new Date(), desktop }: SelectionMenuInput): MenuItem[] {
  const ids = messages.map((m) => m.id);
  const n = ids.length;
  const allTrash = messages.every((m) => m.folder === 'trash');
  const allArchived = messages.every((m) => m.folder === 'archive');
  const anyUnread = messages.some((m) => m.unread);
  const allStarred = messages.every((m) => m.starred);
  return present<MenuItem>([
    !allTrash && {
      id: 'archive',
      labelKey: 'menu.archiveMany',
      count: n,
      icon: 'archive',
      disabled: allArchived,
      reasonKey: allArchived ? 'menu.reasonArchived' : undefined,
      command: { kind: 'archive', ids },
    },
    snoozeItem(ids, now),
    boxSubmenu(ids, mailbox.boxes ?? []),
    labelSubmenu(ids, mailbox),
    {
      id: anyUnread ? 'mark-read' : 'mark-unread',
      labelKey: anyUnread ? 'menu.markReadMany' : 'menu.markUnreadMany',
      count: n,
      icon: anyUnread ? 'read' : 'unread',
      command: { kind: 'mark-read', ids, read: anyUnread },
    },
    {
      id: allStarred ? 'unstar' : 'star',
      labelKey: allStarred ? 'menu.unstarMany' : 'menu.starMany',
      count: n,
      icon: allStarred ? 'unstar' : 'star',
      command: { kind: 'star', ids, star: !allStarred },
    },
    stampSubmenu(ids, mailbox),
    {
      id: 'export-eml',
      labelKey: 'menu.exportEmlMany',
      count: n,
      icon: 'download',
      separatorBefore: true,
      disabled: !desktop,
      reasonKey: desktop ? undefined : 'menu.reasonNoDesktop',
      command: { kind: 'export-emls', ids },
    },
    {
      id: 'delete',
      labelKey: allTrash ? 'menu.burnMany' : 'menu.deleteMany',
      count: n,
      icon: 'trash',
      danger: true,
      separatorBefore: true,
      command: { kind: 'delete', ids },
    },
  ]);
}

export const boxToneIds = ['kraft', 'canela', 'ocre', 'oliva', 'ladrillo', 'oficina'] as const;
const boxSizes = ['auto', 'sm', 'wide', 'tall', 'lg'] as const;

export function boxMenuItems({ box, mailbox }: { box: BoxShape; mailbox: MailboxShape | null }): MenuItem[] {
  if (!mailbox) return [];
  const id = box.id;
  return present<MenuItem>([
    { id: 'open-box', labelKey: 'menu.openBox', icon: 'open', command: { kind: 'open-box', id } },
    { id: 'rename-box', labelKey: 'menu.renameBox', icon: 'pen', command: { kind: 'rename-box', id } },
    {
      id: 'box-tone',
      labelKey: 'menu.boxTone',
      icon: 'tone',
      separatorBefore: true,
      command: { kind: 'none' },
      submenu: boxToneIds.map((tone) => ({ id: `box-tone-${tone}`, labelKey: `box.tone.${tone}`, command: { kind: 'box-tone', id, tone } })),
    },
    {
      id: 'box-size',
      labelKey: 'box.envelopeSize',
      icon: 'size',
      command: { kind: 'none' },
      submenu: [
        { id: 'box-size-desk', labelKey: 'box.envelopeSizeDesk', command: { kind: 'box-size', id } },
        ...boxSizes.map((size) => ({
          id: `box-size-${size}`,
          labelKey: `settings.envelopeSize.${size}`,
          command: { kind: 'box-size', id, size } as const,
        })),
      ],
    },
    mailbox.accounts.length > 0 && {
      id: 'box-account',
      labelKey: 'boxes.move',
      icon: 'account',
      command: { kind: 'none' },
      submenu: [
        ...mailbox.accounts.map((a) => ({
          id: `box-account-${a.id}`,
          text: a.name,
          command: { kind: 'box-account', id, accountId: a.id } as const,
        })),
        { id: 'box-account-all', labelKey: 'menu.boxAccountAll', command: { kind: 'box-account', id, accountId: '' } },
      ],
    },
    { id: 'delete-box', labelKey: 'box.dismantle', icon: 'trash', danger: true, separatorBefore: true, command: { kind: 'delete-box', id } },
  ]);
}

export function folderMenuItems({ folder, ids, unread }: { folder: string; ids: string[]; unread: number }): MenuItem[] {
  return [
    { id: 'open-folder', labelKey: 'menu.openFolder', icon: 'folder', command: { kind: 'open-folder', folder } },
    {
      id: 'mark-folder-read',
      labelKey: 'menu.markFolderRead',
      icon: 'read',
      separatorBefore: true,
      disabled: unread === 0,
      reasonKey: unread === 0 ? 'menu.reasonNoUnread' : undefined,
      command: { kind: 'mark-folder-read', ids },
    },
  ];
}

/** The targets of a message menu: the selection when it holds this message among others. */
export function menuTargets(messageId: string, selection: readonly string[]): string[] {
  return selection.includes(messageId) && selection.length > 1 ? [...selection] : [messageId];
}
