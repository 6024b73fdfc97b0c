import type { ReactElement } from 'react';
import type { Contact } from '../../model/types';
import { useMailApi, useTexts } from '../port';
import { contactMenuItems } from './contactMenu';
import { copyWithToast } from './copy';
import { MenuSurface } from './MenuSurface';
import type { ContactFormat } from './types';

export interface ContactMenuProps {
  contact: Contact;
  onEdit(contact: Contact): void;
  onDelete(contact: Contact): void;
  onExport(format: ContactFormat, contact: Contact): void;
  children: ReactElement;
}

export function ContactMenu({ contact, onEdit, onDelete, onExport, children }: ContactMenuProps) {
  const api = useMailApi();
  const { t } = useTexts();
  return (
    <MenuSurface
      surface="contact"
      items={contactMenuItems({ contact })}
      onCommand={(c) => {
        const s = api.getState();
        const current = s.mailbox?.contacts.find((x) => x.id === contact.id);
        if (!current) return;
        if (c.kind === 'compose-to') s.openCompose({ to: c.email });
        else if (c.kind === 'find-mails') {
          s.setQuery(c.email);
          s.setPage('mail');
          s.setView('timeline');
        } else if (c.kind === 'edit-contact') onEdit(current);
        else if (c.kind === 'copy-text') void copyWithToast(c.text, t);
        else if (c.kind === 'export-contact') onExport(c.format, current);
        else if (c.kind === 'delete-contact') onDelete(current);
      }}
    >
      {children}
    </MenuSurface>
  );
}
