// Where the letter stands in its conversation, with the other messages unfolded on request.
import { useState } from 'react';
import { Avatar } from '../components/controls';
import { formatFullDateTime } from '../i18n';
import type { Message } from '../model/types';
import { useMailApi, useTexts } from '../views/port';
import type { LetterVariant } from './LetterHeader';

export function ThreadStrip({ message, thread, variant }: { message: Message; thread: readonly Message[]; variant: LetterVariant }) {
  const { t, language } = useTexts();
  const api = useMailApi();
  const [open, setOpen] = useState(false);
  if (thread.length <= 1) return null;
  const index = thread.findIndex((m) => m.id === message.id) + 1;
  const others = thread.filter((m) => m.id !== message.id);
  return (
    <div className="letter__thread">
      <button
        type="button"
        className="letter__thread-toggle"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        title={t(open ? 'mail.threadUnfold' : 'mail.threadFold')}
        data-testid="thread-toggle"
      >
        {t('mail.threadPosition', { index, total: thread.length })}
      </button>
      {open && (
        <ul className="letter__thread-list">
          {others.map((m) => {
            const row = (
              <>
                <Avatar name={m.from.name || m.from.email} hue={m.from.hue} size="xs" />
                <span className="letter__thread-name">{m.from.name || m.from.email}</span>
                <span className="letter__thread-date">{formatFullDateTime(m.date, language)}</span>
                <span className="letter__thread-subject">{m.subject}</span>
                {m.unread && <span className="letter__dot" aria-hidden="true" />}
              </>
            );
            return (
              <li key={m.id}>
                {variant === 'sheet' ? (
                  <button type="button" className="letter__thread-row" title={t('mail.threadOpen')} onClick={() => api.getState().open(m.id)}>
                    {row}
                  </button>
                ) : (
                  <span className="letter__thread-row">{row}</span>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
