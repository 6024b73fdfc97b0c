import * as Dialog from '@radix-ui/react-dialog';
import { Flame } from 'lucide-react';
import { useRef } from 'react';
import { Button } from '../../components/controls';
import { useMail, useMailApi, useTexts } from '../port';
import { burnSummary } from './deleteText';
import './palette.css';

/** Asks before trashed messages burn for good. */
export function DeleteDialog() {
  const api = useMailApi();
  const { t } = useTexts();
  const ids = useMail((s) => s.confirmDelete);
  // Closed, the dialog does not follow the messages: a page of older mail does not draw it again.
  const messages = useMail((s) => (s.confirmDelete?.length ? s.mailbox?.messages : undefined));
  const burnRef = useRef<HTMLButtonElement>(null);
  const open = (ids?.length ?? 0) > 0;
  const summary = burnSummary(ids ?? [], messages ?? []);
  return (
    <Dialog.Root open={open} onOpenChange={(o) => !o && api.getState().cancelDelete()}>
      <Dialog.Portal>
        <Dialog.Overlay className="pal__backdrop" />
        <Dialog.Content
          className="burn"
          onOpenAutoFocus={(e) => {
            e.preventDefault();
            burnRef.current?.focus();
          }}
        >
          <Dialog.Title className="burn__title">
            <Flame size={18} />
            {t('trash.burnTitle')}
          </Dialog.Title>
          <Dialog.Description className="burn__text">{t(summary.bodyKey, { n: summary.count })}</Dialog.Description>
          <ul className="burn__list">
            {summary.subjects.map((s, i) => (
              <li key={i}>{s || '—'}</li>
            ))}
            {summary.more > 0 && (
              <li className="burn__more">
                {t('common.andMore')} {summary.more}
              </li>
            )}
          </ul>
          <div className="burn__actions">
            <Button variant="ghost" onClick={() => api.getState().cancelDelete()}>
              {t('common.cancel')}
            </Button>
            <Button ref={burnRef} variant="danger" onClick={() => api.getState().burn(ids ?? [])}>
              {t('trash.burn')}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
