import type { MenuItem } from './types';

export interface MenuAttachmentShape {
  id: string;
  name: string;
  scan?: { level: string } | null;
}

export function attachmentMenuItems({
  attachment,
  messageId,
  desktop,
  scan,
}: {
  attachment: MenuAttachmentShape;
  messageId: string;
  desktop: boolean;
  scan: boolean;
}): MenuItem[] {
  const target = { messageId, attachmentId: attachment.id };
  // The file entries write to disk through the shell.
  const shell = desktop ? {} : { disabled: true, reasonKey: 'menu.reasonNoDesktop' };
  const items: MenuItem[] = [
    { id: 'open-mail', labelKey: 'menu.openMail', icon: 'mail', command: { kind: 'open-message', id: messageId } },
    { id: 'open-attachment', labelKey: 'menu.openAttachment', icon: 'open', separatorBefore: true, ...shell, command: { kind: 'open-attachment', ...target } },
    { id: 'save-attachment-as', labelKey: 'menu.saveAttachmentAs', icon: 'download', ...shell, command: { kind: 'save-attachment-as', ...target } },
    { id: 'save-attachment', labelKey: 'menu.saveAttachment', icon: 'folder', ...shell, command: { kind: 'save-attachment', ...target } },
  ];
  if (scan) items.push({ id: 'scan-attachment', labelKey: 'menu.scanAttachment', icon: 'scan', ...shell, command: { kind: 'scan-attachment', ...target } });
  items.push({ id: 'copy-name', labelKey: 'menu.copyName', icon: 'copy', command: { kind: 'copy-text', text: attachment.name } });
  if (attachment.scan?.level === 'threat') {
    items.push({ id: 'view-threats', labelKey: 'menu.viewThreats', icon: 'shield', separatorBefore: true, command: { kind: 'open-threats' } });
  }
  return items;
}
