export type MenuIcon =
  | 'open'
  | 'reply'
  | 'reply-all'
  | 'forward'
  | 'archive'
  | 'snooze'
  | 'read'
  | 'unread'
  | 'star'
  | 'unstar'
  | 'mute-thread'
  | 'mute-sender'
  | 'contact'
  | 'calendar'
  | 'box'
  | 'label'
  | 'trash'
  | 'pen'
  | 'edit'
  | 'copy'
  | 'download'
  | 'scan'
  | 'shield'
  | 'zoom'
  | 'duplicate'
  | 'link'
  | 'tone'
  | 'size'
  | 'account'
  | 'folder'
  | 'stamp'
  | 'mail'
  | 'flag';

export type ContactFormat = 'vcard' | 'csv' | 'json';

export type MenuCommand =
  | { kind: 'open' | 'reply' | 'reply-all' | 'forward'; id: string }
  | { kind: 'archive'; ids: string[] }
  | { kind: 'snooze'; ids: string[]; until: string }
  | { kind: 'mark-read'; ids: string[]; read: boolean }
  | { kind: 'star'; ids: string[]; star: boolean }
  | { kind: 'stamp'; ids: string[]; stampId: string }
  | { kind: 'mute-thread' | 'mute-sender' | 'save-sender' | 'add-calendar' | 'export-eml'; id: string }
  | { kind: 'edit-contact'; id: string }
  | { kind: 'export-emls'; ids: string[] }
  | { kind: 'move-to-box'; ids: string[]; boxId: string }
  | { kind: 'toggle-label'; ids: string[]; labelId: string }
  | { kind: 'delete'; ids: string[] }
  | { kind: 'open-box' | 'rename-box' | 'delete-box'; id: string }
  | { kind: 'box-tone'; id: string; tone: string }
  | { kind: 'box-size'; id: string; size?: string }
  | { kind: 'box-account'; id: string; accountId: string }
  | { kind: 'open-folder'; folder: string }
  | { kind: 'mark-folder-read'; ids: string[] }
  | { kind: 'compose-to' | 'find-mails'; email: string }
  | { kind: 'copy-text'; text: string }
  | { kind: 'export-contact'; id: string; format: ContactFormat }
  | { kind: 'delete-contact'; id: string }
  | { kind: 'new-event'; at: string; contactId?: string }
  | { kind: 'add-holiday'; date: string }
  | { kind: 'delete-holiday'; date: string; holidayId: string }
  | { kind: 'zoom-day'; date: string }
  | { kind: 'edit-event' | 'duplicate-event' | 'delete-event'; id: string; occurrenceStart: string }
  | { kind: 'join-meeting'; url: string }
  | { kind: 'snooze-reminder'; eventId: string; occurrenceStart: string; occurrenceEnd: string }
  | { kind: 'open-message'; id: string }
  | { kind: 'open-attachment' | 'save-attachment' | 'save-attachment-as' | 'scan-attachment'; messageId: string; attachmentId: string }
  | { kind: 'open-threats' }
  | { kind: 'none' };

export interface MenuItem {
  id: string;
  labelKey?: string;
  text?: string;
  count?: number;
  icon?: MenuIcon;
  command: MenuCommand;
  separatorBefore?: boolean;
  disabled?: boolean;
  reasonKey?: string;
  danger?: boolean;
  submenu?: MenuItem[];
  /** A stamp's entry shows its printed mark (icon in the motif's tint) in place of an icon. */
  mark?: { icon: string; tint: string };
}

/** The text an entry shows: its own text, else its key's text with {n} filled. */
export function menuItemText(item: MenuItem, t: (key: string) => string): string {
  if (item.text != null) return item.text;
  if (!item.labelKey) return '';
  const text = t(item.labelKey);
  return item.count != null ? text.replace('{n}', String(item.count)) : text;
}

/** Entries whose command this window cannot carry out yet stand disabled (submenus included). */
export function disableCommands(items: MenuItem[], unavailable: ReadonlySet<MenuCommand['kind']>): MenuItem[] {
  if (unavailable.size === 0) return items;
  return items.map((item) => {
    if (item.submenu) return { ...item, submenu: disableCommands(item.submenu, unavailable) };
    return unavailable.has(item.command.kind) ? { ...item, disabled: true } : item;
  });
}
