// The app's own question before contacts are deleted (one by name and address, several by count).
import * as Dialog from '@radix-ui/react-dialog';
import { Button } from '../components/controls';
import { useI18n } from '../i18n';
import type { Contact } from '../model/types';

export function DeleteContactsDialog({ contacts, onDelete, onClose }: { contacts: readonly Contact[]; onDelete(): void; onClose(): void }) {
  const { t } = useI18n();
  const one = contacts.length === 1 ? contacts[0] : null;
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="contact-editor__backdrop" />
        <Dialog.Content className="contact-editor contact-delete" role="alertdialog" data-contact-delete>
          <Dialog.Title className="contact-editor__title">{t(one ? 'contacts.deleteTitle' : 'contacts.deleteManyTitle')}</Dialog.Title>
          <Dialog.Description className="contact-delete__body">
            {one ? `${one.name} · ${one.email}` : t('contacts.deleteManyBody', { n: contacts.length })}
          </Dialog.Description>
          {one ? <p className="contact-delete__note">{t('contacts.deleteBody')}</p> : null}
          <div className="contact-editor__buttons">
            <Dialog.Close asChild>
              <Button variant="ghost">{t('common.cancel')}</Button>
            </Dialog.Close>
            <Button variant="danger" data-contact-delete-confirm onClick={onDelete}>
              {t('contacts.delete')}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
