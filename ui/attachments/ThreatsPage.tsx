// Every attachment an engine flagged, grouped by its message; a group opens its message.
import { useMemo } from 'react';
import { formatFullDateTime } from '../i18n';
import { useMail, useMailApi, useTexts } from '../views/port';
import { scanEngineLabels } from '../model/boxes';
import { threatGroups } from './threats';
import './attachments.css';

export function ThreatsPage() {
  const { t, language } = useTexts();
  const api = useMailApi();
  const messages = useMail((s) => s.mailbox?.messages);
  const groups = useMemo(() => threatGroups({ messages: messages ?? [] }), [messages]);
  const files = groups.reduce((n, g) => n + g.entries.length, 0);
  const open = (id: string) => {
    const s = api.getState();
    s.setPage('mail');
    s.open(id);
  };

  return (
    <section className="threats" data-testid="threats-page">
      <header className="threats__head">
        <h1>{t('threats.title')}</h1>
        <p>{t('threats.subtitle')}</p>
        <p className="threats__count">{t('threats.count', { messages: groups.length, attachments: files })}</p>
      </header>
      {groups.length === 0 ? (
        <div className="threats__empty">
          <h2>{t('threats.emptyTitle')}</h2>
          <p>{t('threats.emptyBody')}</p>
        </div>
      ) : (
        <ul className="threats__list">
          {groups.map(({ message, entries }) => (
            <li key={message.id}>
              <button type="button" className="threats__group" data-threat-message={message.id} onClick={() => open(message.id)}>
                <span className="threats__subject">{message.subject}</span>
                <span className="threats__meta">
                  {formatFullDateTime(message.date, language)} · {message.from.name} &lt;{message.from.email}&gt;
                </span>
                {entries.map(({ attachment, verdict, at }) => (
                  <span key={attachment.id} className="threats__entry">
                    <strong className="threats__danger">{t('threats.danger')}</strong>
                    <span className="threats__name">{attachment.name}</span>
                    <span>{scanEngineLabels[verdict.engine] ?? '—'}</span>
                    <span>{verdict.threat ?? '—'}</span>
                    <span>
                      {t('threats.marked')} {formatFullDateTime(at, language)}
                    </span>
                  </span>
                ))}
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
