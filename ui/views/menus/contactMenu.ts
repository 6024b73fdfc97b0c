import type { ContactShape } from '../shapes';
import type { MenuItem } from './types';

export function contactMenuItems({ contact }: { contact: ContactShape }): MenuItem[] {
  const { id, email } = contact;
  return [
    { id: 'compose-to', labelKey: 'menu.composeTo', icon: 'pen', command: { kind: 'compose-to', email } },
    { id: 'find-mails', labelKey: 'menu.contactMails', icon: 'mail', command: { kind: 'find-mails', email } },
    { id: 'edit-contact', labelKey: 'menu.editContact', icon: 'edit', separatorBefore: true, command: { kind: 'edit-contact', id } },
    { id: 'copy-address', labelKey: 'menu.copyAddress', icon: 'copy', command: { kind: 'copy-text', text: email } },
    {
      id: 'export-contact',
      labelKey: 'menu.exportContact',
      icon: 'download',
      command: { kind: 'none' },
      submenu: [
        { id: 'export-vcard', text: 'vCard (.vcf)', command: { kind: 'export-contact', id, format: 'vcard' } },
        { id: 'export-csv', text: 'CSV (.csv)', command: { kind: 'export-contact', id, format: 'csv' } },
        { id: 'export-json', text: 'JSON (.json)', command: { kind: 'export-contact', id, format: 'json' } },
      ],
    },
    { id: 'delete-contact', labelKey: 'menu.deleteContact', icon: 'trash', danger: true, separatorBefore: true, command: { kind: 'delete-contact', id } },
  ];
}
