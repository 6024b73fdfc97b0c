// One notice card in one of its seven looks. Text from mail is drawn as text; colours reach
// the card only as style properties, after they passed the colour checks.
import type { CSSProperties, ReactNode } from 'react';
import { paperColor } from '../../model/mailbox';
import { safeColour } from '../../shared/safe';
import { EventIcon } from './EventIcon';
import { mixOklab } from '../../theme/colors';
import { waxDeep } from '../../theme/palette';
import type { NoticeContent, NoticeStyle } from '../notice';
import { CardLook } from './looks';
import './cards.css';

export interface NoticeLabels {
  open: string;
  dismiss: string;
  inbox: string;
  snooze: string;
  discard: string;
  openEvent: string;
  returning: string;
}

export interface NoticeCardProps {
  notice: NoticeStyle;
  content: NoticeContent;
  labels: NoticeLabels;
  onOpen?: () => void;
  onDismiss: () => void;
  onSnooze?: () => void;
  onDiscard?: () => void;
  nowLabel?: string;
  still?: boolean;
  variant?: 'notice' | 'system';
}

export const sealGradient = (c: string) => `radial-gradient(circle at 34% 26%, ${mixOklab(c, 62, 'white')}, ${c} 46%, ${mixOklab(c, 72, 'black')} 100%)`;

const prefersLessMotion = () => typeof window !== 'undefined' && !!window.matchMedia?.('(prefers-reduced-motion: reduce)').matches;

function openLabel(content: NoticeContent, labels: NoticeLabels) {
  return content.kind === 'summary' ? labels.inbox : content.kind === 'event' ? labels.openEvent : labels.open;
}

export function NoticeCard({ notice, content, labels, onOpen, onDismiss, onSnooze, onDiscard, nowLabel = 'ahora', still = false, variant }: NoticeCardProps) {
  const style = variant === 'system' ? 'system' : notice.style;
  const wax = safeColour(notice.wax) ?? 'var(--wax)';
  const hue = typeof content.hue === 'number' && Number.isFinite(content.hue) ? content.hue : null;
  const isEvent = content.kind === 'event';
  const showPreview = (style === 'system' || notice.preview) && content.preview.trim() !== '';
  const vars = {
    width: `${notice.width}px`,
    '--notice-paper': paperColor(notice.paper),
    '--notice-wax': wax,
    '--notice-wax-deep': waxDeep(wax),
    '--notice-seal': sealGradient(wax),
    '--notice-dot': hue === null ? sealGradient(wax) : `oklch(0.55 0.14 ${hue})`,
  } as CSSProperties;
  const eventButtons: ReactNode = isEvent ? (
    <div className="notice-card__actions">
      {onSnooze ? (
        <button type="button" className="notice-card__snooze" onClick={onSnooze}>
          {labels.snooze}
        </button>
      ) : null}
      {onDiscard ? (
        <button type="button" className="notice-card__discard" onClick={onDiscard}>
          {labels.discard}
        </button>
      ) : null}
    </div>
  ) : null;
  const when = content.when || nowLabel;
  return (
    <div
      className={`notice-card notice-card--${style}${still || prefersLessMotion() ? ' notice-card--still' : ''}`}
      data-notice-style={style}
      data-notice-kind={content.kind}
      data-notice-key={content.key}
      data-paper={notice.paper}
      style={vars}
    >
      <CardLook style={style} mailbox={notice.mailbox} paper={notice.paper} />
      <div className="notice-card__sheet">
        <div className="notice-card__head">
          {style === 'system' ? (
            <>
              <span className="notice-card__monogram" aria-hidden="true">
                Pe
              </span>
              <span className="notice-card__product">Pelmora</span>
            </>
          ) : (
            <>
              <span className="notice-card__dot" aria-hidden="true" />
              <span className="notice-card__sender">{content.sender}</span>
            </>
          )}
          {content.returning ? <span className="notice-card__returning">{labels.returning}</span> : null}
          <span className="notice-card__when">{when}</span>
          <button type="button" className="notice-card__close" aria-label={labels.dismiss} title={labels.dismiss} onClick={onDismiss}>
            ×
          </button>
        </div>
        <div className="notice-card__body">
          <p className="notice-card__subject">
            {isEvent ? <EventIcon icon={content.eventIcon} size={18} /> : null}
            {content.subject}
          </p>
          {style === 'system' && content.sender ? <p className="notice-card__from">{content.sender}</p> : null}
          {showPreview ? <p className="notice-card__preview">{content.preview}</p> : null}
          {eventButtons}
        </div>
        {style === 'minimal' ? null : <div className="notice-card__foot">{openLabel(content, labels)} →</div>}
      </div>
      {onOpen ? <button type="button" className="notice-card__open" aria-label={openLabel(content, labels)} onClick={onOpen} /> : null}
    </div>
  );
}
