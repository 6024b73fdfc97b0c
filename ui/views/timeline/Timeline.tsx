import { ChevronDown, ChevronUp, MessagesSquare } from 'lucide-react';
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { Avatar } from '../../components/controls';
import { folderMessages, type FolderView } from '../../model/operations';
import { labelDisplayName } from '../../model/labelText';
import type { Message } from '../../model/types';
import { relativeTime } from '../../i18n/text';
import { correspondent, readsUnread } from '../../model/ownLetters';
import { whomText } from '../envelope/print';
import { cx } from '../../theme/colors';
import type { ThreadGroupShape } from '../desk/grouping';
import { rectOf } from '../envelope/geometry';
import { prefersReducedMotion } from '../envelope/motion';
import { formatDay, formatTime } from '../../i18n/dates';
import { AttachmentOpenGate } from '../../attachments/AttachmentOpenGate';
import { MessageMenu } from '../menus/MessageMenu';
import { useMail, useMailApi, useTexts } from '../port';
import { timelineDays } from './days';
import './timeline.css';

const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

const ThreadCard = memo(function ThreadCard({ thread, index, now }: { thread: ThreadGroupShape<Message>; index: number; now: Date }) {
  const api = useMailApi();
  const { t, language } = useTexts();
  const labels = useMail((s) => s.mailbox?.labels);
  const [unfolded, setUnfolded] = useState(false);
  const m = thread.latest;
  const anyUnread = readsUnread(m) || thread.previous.some(readsUnread);
  const who = correspondent(m).person;
  const known = new Map((labels ?? []).map((l) => [l.id, l]));
  const style = prefersReducedMotion() ? undefined : { animationDelay: `${Math.min(index, 6) * 35}ms` };
  return (
    <article className="tcard" style={style} data-thread={thread.key}>
      <MessageMenu message={m} surface="row">
        <button type="button" className="tcard__main" onClick={(e) => api.getState().open(m.id, rectOf(e.currentTarget))}>
          <Avatar name={who.name || who.email} hue={who.hue} size="md" />
          <span className="tcard__body">
            <span className="tcard__head">
              <span className="tcard__from">{whomText(m, t, (name) => name)}</span>
              <span className="tcard__time">{formatTime(m.date)}</span>
              {anyUnread && <span className="tcard__dot" aria-label={t('common.unread')} />}
            </span>
            <span className={cx('tcard__subject', readsUnread(m) && 'tcard__subject--unread')}>
              {m.subject || '—'}
              {thread.previous.length > 0 && <MessagesSquare size={13} className="tcard__thread" />}
            </span>
            <span className="tcard__preview">{m.preview}</span>
          </span>
        </button>
      </MessageMenu>
      {m.attachments.length > 0 && (
        <div className="tcard__files">
          {m.attachments.slice(0, 3).map((a) => (
            <AttachmentOpenGate key={a.id} attachment={a} size="sm" />
          ))}
        </div>
      )}
      <div className="tcard__tags">
        {m.priority === 'urgent' && <span className="tag tag--wax">{language === 'es' ? 'urgente' : 'urgent'}</span>}
        {m.priority === 'high' && <span className="tag tag--brass">{language === 'es' ? 'prioritario' : 'high'}</span>}
        {m.labels.map((id) => {
          const label = known.get(id);
          return (
            <span key={id} className="tag">
              {label ? labelDisplayName(label, t) : id}
            </span>
          );
        })}
        <span className="tcard__ago">{relativeTime(m.date, language, now.getTime())}</span>
      </div>
      {thread.previous.length > 0 && (
        <>
          <button
            type="button"
            className="tcard__fold"
            aria-expanded={unfolded}
            aria-label={t(unfolded ? 'mail.threadUnfold' : 'mail.threadFold')}
            onClick={() => setUnfolded((u) => !u)}
          >
            {unfolded ? <ChevronUp size={13} /> : <ChevronDown size={13} />}
            {thread.previous.length} {t(thread.previous.length === 1 ? 'mail.threadEarlierOne' : 'mail.threadEarlier')}
          </button>
          {unfolded && (
            <ol className="tcard__earlier">
              {thread.previous.map((p) => (
                <li key={p.id}>
                  <MessageMenu message={p} surface="row">
                    <button type="button" className="tcard__row" onClick={(e) => api.getState().open(p.id, rectOf(e.currentTarget))}>
                      <Avatar name={p.from.name || p.from.email} hue={p.from.hue} size="xs" />
                      <span className="tcard__from">{p.from.name || p.from.email}</span>
                      <span className="tcard__time">{formatTime(p.date)}</span>
                      <span className="tcard__line">{p.preview}</span>
                      {readsUnread(p) && <span className="tcard__dot" />}
                    </button>
                  </MessageMenu>
                </li>
              ))}
            </ol>
          )}
        </>
      )}
    </article>
  );
});

// A long folder is drawn a stretch of cards at a time, the next one as the reader nears the end of
// what is drawn: five thousand cards at once held the window for seconds, and again on leaving.
const STRETCH = 60;

/** The shown folder as conversations grouped by day. */
export function Timeline() {
  const { t, language } = useTexts();
  const mailbox = useMail((s) => s.mailbox);
  const folder = useMail((s) => s.folder);
  const query = useMail((s) => s.query);
  const accountId = useMail((s) => s.accountId);
  const labelFilter = useMail((s) => s.labelFilter);
  const [now] = useState(() => new Date());
  const days = useMemo(() => {
    if (!mailbox) return [];
    const messages = folderMessages(mailbox, folder as FolderView, query, accountId, labelFilter ?? undefined);
    return timelineDays(messages, (iso) => formatDay(new Date(iso), language, now));
  }, [mailbox, folder, query, accountId, labelFilter, language, now]);
  // another folder, search, account or label starts again from the top; new mail keeps the stretch
  const shownFor = [folder, query, accountId, labelFilter ?? ''].join('\u0000');
  const [drawn, setDrawn] = useState({ shownFor, count: STRETCH });
  const count = drawn.shownFor === shownFor ? drawn.count : STRETCH;
  const total = days.reduce((sum, d) => sum + d.threads.length, 0);
  const list = useRef<HTMLDivElement>(null);
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const mark = end.current;
    if (!mark) return;
    const more = () => setDrawn({ shownFor, count: count + STRETCH });
    if (typeof IntersectionObserver === 'undefined') {
      more();
      return;
    }
    // the list scrolls itself: its own box, widened, is where the end is looked for
    const watcher = new IntersectionObserver((seen) => seen.some((e) => e.isIntersecting) && more(), {
      root: list.current,
      rootMargin: '1200px 0px',
    });
    watcher.observe(mark);
    return () => watcher.disconnect();
  }, [shownFor, count, total]);
  if (!mailbox) return null;
  if (days.length === 0)
    return (
      <div className="timeline">
        <p className="timeline__empty">{query.trim() ? t('empty.search.title') : t('empty.inbox.title')}</p>
      </div>
    );
  let index = 0;
  return (
    <div ref={list} className="timeline">
      {days.map((d) => {
        if (index >= count) return null;
        const threads = d.threads.slice(0, count - index);
        return (
          <section key={d.label} className="timeline__day">
            <h2 className="timeline__heading">
              {capital(d.label)} <span className="timeline__count">{d.threads.length}</span>
            </h2>
            {threads.map((th) => (
              <ThreadCard key={th.key} thread={th} index={index++} now={now} />
            ))}
          </section>
        );
      })}
      {total > count && <div ref={end} className="timeline__more" data-timeline-more aria-hidden="true" />}
    </div>
  );
}
