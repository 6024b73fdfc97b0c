// The attachments page: every file of the mailbox with its message, filtered by kind.
import { useMemo, useState } from 'react';
import { Segmented } from '../components/controls';
import { formatBytes, formatDay } from '../i18n';
import { useMail, useMailApi, useTexts } from '../views/port';
import { AttachmentOpenGate } from './AttachmentOpenGate';
import { shelfEntries, type ShelfFilter } from './shelf';
import './attachments.css';

export function AttachmentsShelf() {
  const { t, language } = useTexts();
  const api = useMailApi();
  const mailbox = useMail((s) => s.mailbox);
  const [filter, setFilter] = useState<ShelfFilter>('all');
  const entries = useMemo(() => shelfEntries(mailbox?.messages ?? [], filter), [mailbox, filter]);
  const open = (id: string) => {
    const s = api.getState();
    s.setPage('mail');
    s.open(id);
  };
  return (
    <section className="threats" data-testid="attachments-shelf">
      <header className="threats__head">
        <h1>{t('attachments.title')}</h1>
        <Segmented
          value={filter}
          onChange={(v: ShelfFilter) => setFilter(v)}
          label={t('attachments.filter')}
          choices={[
            { value: 'all', label: t('attachments.filter.all') },
            { value: 'images', label: t('attachments.filter.images') },
            { value: 'docs', label: t('attachments.filter.docs') },
          ]}
        />
      </header>
      {entries.length === 0 ? (
        <div className="threats__empty">
          <h2>{t('attachments.emptyTitle')}</h2>
          <p>{t('attachments.emptyBody')}</p>
        </div>
      ) : (
        <ul className="shelf">
          {entries.map(({ message, attachment }) => (
            <li key={`${message.id}/${attachment.id}`} className="shelf__entry" data-shelf={attachment.id}>
              <AttachmentOpenGate attachment={attachment} message={message} size="md" />
              <button type="button" className="shelf__about" onClick={() => open(message.id)}>
                <span className="threats__subject">{message.subject}</span>
                <span className="threats__meta">
                  {message.from.name || message.from.email} · {formatDay(message.date, language)}
                </span>
                <span className="threats__meta">{formatBytes(attachment.size)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
