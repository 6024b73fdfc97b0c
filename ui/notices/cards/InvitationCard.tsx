// The invitation-like card of a calendar reminder: the month of the event on the left, what,
// where and the actions on the right. Texts from .ics files are drawn as text.
import { addDays, format, isSameDay, isSameMonth, startOfMonth, startOfWeek } from 'date-fns';
import { enUS, es } from 'date-fns/locale';
import type { CSSProperties } from 'react';
import { EventIcon } from './EventIcon';
import { useCardTimer, type Placement } from './NoticeStack';
import { stackLook } from './stackOrder';
import { useShownCards } from './useStack';
import './invitation.css';

export interface InvitationContent {
  key: string;
  title: string;
  start: string;
  end: string;
  allDay: boolean;
  place?: string;
  detail?: string;
  icon?: string;
  art?: string;
  when?: string;
  reminderKey?: string;
  eventId?: string;
  occurrenceStart?: string;
}

export interface InvitationItem {
  duration: number;
  content: InvitationContent;
}

export interface InvitationLabels {
  eyebrow: string;
  place: string;
  detail: string;
  empty: string;
  open: string;
  snooze: string;
  discard: string;
  close: string;
  allDay: string;
}

const validDate = (text: string): Date | null => {
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? null : d;
};

/** Six weeks of seven days from the week that holds the month's first day. */
export function monthGrid(day: Date, weekStart: number): Date[] {
  const first = startOfWeek(startOfMonth(day), { weekStartsOn: weekStart === 0 ? 0 : 1 });
  return Array.from({ length: 42 }, (_, i) => addDays(first, i));
}

const capital = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function invitationDayText(day: Date, language: string): string {
  return capital(language === 'en' ? format(day, 'EEEE, MMMM d', { locale: enUS }) : format(day, "EEEE d 'de' MMMM", { locale: es }));
}

export function invitationTimeText(content: Pick<InvitationContent, 'start' | 'end' | 'allDay'>, allDayLabel: string): string {
  if (content.allDay) return allDayLabel;
  const start = validDate(content.start);
  const end = validDate(content.end) ?? start;
  if (!start || !end) return '';
  return `${format(start, 'HH:mm')} – ${format(end, 'HH:mm')}`;
}

function Art({ art, icon }: { art?: string; icon?: string }) {
  if (art === 'none') return null;
  if (art === 'table')
    return (
      <svg className="invitation__art" viewBox="0 0 74 74" width="74" height="74" aria-hidden="true">
        <circle cx="37" cy="37" r="18" fill="var(--notice-wax)" opacity="0.85" />
        {[0, 60, 120, 180, 240, 300].map((a) => (
          <circle key={a} cx={37 + 29 * Math.cos((a * Math.PI) / 180)} cy={37 + 29 * Math.sin((a * Math.PI) / 180)} r="6" fill="currentColor" opacity="0.55" />
        ))}
      </svg>
    );
  if (art === 'call')
    return (
      <svg className="invitation__art" viewBox="0 0 74 74" width="74" height="74" aria-hidden="true">
        <rect x="6" y="14" width="48" height="40" rx="6" fill="none" stroke="currentColor" strokeWidth="3" opacity="0.7" />
        <path d="M56 26l14-8v36l-14-8z" fill="var(--notice-wax)" />
        <circle cx="30" cy="30" r="7" fill="currentColor" opacity="0.55" />
        <path d="M16 50c3-8 25-8 28 0" fill="currentColor" opacity="0.55" />
      </svg>
    );
  return <EventIcon icon={icon} size={66} />;
}

export interface InvitationCardProps {
  content: InvitationContent;
  labels: InvitationLabels;
  language: string;
  weekStart?: number;
  onOpen(): void;
  onSnooze(): void;
  onDiscard(): void;
  onClose(): void;
}

export function InvitationCard({ content, labels, language, weekStart = 1, onOpen, onSnooze, onDiscard, onClose }: InvitationCardProps) {
  const start = validDate(content.start) ?? new Date();
  const locale = language === 'en' ? enUS : es;
  const days = monthGrid(start, weekStart);
  const initials = days.slice(0, 7).map((d) => format(d, 'EEEEE', { locale }));
  return (
    <article className="invitation" data-invitation-key={content.key}>
      <div className="invitation__left">
        <div className="invitation__month">{capital(format(start, 'MMMM yyyy', { locale }))}</div>
        <div className="invitation__grid">
          {initials.map((d, i) => (
            <span key={`h${i}`} className="invitation__weekday">
              {d}
            </span>
          ))}
          {days.map((d) => (
            <span
              key={d.toISOString()}
              className={`invitation__day${isSameMonth(d, start) ? '' : ' invitation__day--other'}${isSameDay(d, start) ? ' invitation__day--event' : ''}`}
            >
              {d.getDate()}
            </span>
          ))}
        </div>
        <div className="invitation__date">{invitationDayText(start, language)}</div>
        <div className="invitation__time">{invitationTimeText(content, labels.allDay)}</div>
        <div className="invitation__art-box">
          <Art art={content.art} icon={content.icon} />
        </div>
      </div>
      <div className="invitation__right">
        <div className="invitation__top">
          <span className="invitation__eyebrow">{labels.eyebrow}</span>
          {content.when ? <span className="invitation__when">{content.when}</span> : null}
          <button type="button" className="invitation__close" aria-label={labels.close} title={labels.close} onClick={onClose}>
            ×
          </button>
        </div>
        <button type="button" className="invitation__title" onClick={onOpen}>
          {content.title}
        </button>
        <div className="invitation__label">{labels.place}</div>
        <p className="invitation__place">{content.place?.trim() ? content.place : labels.empty}</p>
        <div className="invitation__label">{labels.detail}</div>
        <p className="invitation__detail">{content.detail?.trim() ? content.detail : labels.empty}</p>
        <div className="invitation__actions">
          <button type="button" className="invitation__snooze" onClick={onSnooze}>
            {labels.snooze}
          </button>
          <button type="button" className="invitation__discard" onClick={onDiscard}>
            {labels.discard}
          </button>
          <button type="button" className="invitation__open" onClick={onOpen}>
            {labels.open} →
          </button>
        </div>
      </div>
    </article>
  );
}

export interface InvitationStackProps {
  items: readonly InvitationItem[];
  labels: InvitationLabels;
  language: string;
  weekStart?: number;
  placement?: Placement;
  inline?: boolean;
  wax?: string;
  onOpen(item: InvitationItem): void;
  onSnooze(item: InvitationItem): void;
  onDiscard(item: InvitationItem): void;
  onClose(item: InvitationItem, expired: boolean): void;
}

function InvitationSlot({
  item,
  index,
  closing,
  ...props
}: { item: InvitationItem; index: number; closing: boolean } & Omit<InvitationStackProps, 'items' | 'placement' | 'inline'>) {
  const handlers = useCardTimer(closing ? 0 : item.duration, () => props.onClose(item, true));
  const look = stackLook(index, true);
  const style: CSSProperties = { opacity: look.opacity, transform: `translateY(${look.drop}px) scale(${look.scale})`, zIndex: look.layer };
  return (
    <div
      className="notice-stack__slot invitation-slot"
      data-closing={closing}
      style={style}
      onPointerEnter={handlers.onPointerEnter}
      onPointerLeave={handlers.onPointerLeave}
    >
      <InvitationCard
        content={item.content}
        labels={props.labels}
        language={props.language}
        weekStart={props.weekStart}
        onOpen={() => !closing && props.onOpen(item)}
        onSnooze={() => !closing && props.onSnooze(item)}
        onDiscard={() => !closing && props.onDiscard(item)}
        onClose={() => !closing && props.onClose(item, false)}
      />
    </div>
  );
}

const itemKey = (item: InvitationItem) => item.content.key;

export function InvitationStack({ items, placement = 'bottom-right', inline = false, wax, ...props }: InvitationStackProps) {
  const shown = useShownCards(items, itemKey, 180);
  const style = wax ? ({ '--notice-wax': wax } as CSSProperties) : undefined;
  return (
    <div className={`notice-stack${inline ? '' : ' notice-stack--fixed'}`} data-placement={placement} role="status" aria-live="polite" style={style}>
      {shown.map((card, i) => (
        <InvitationSlot key={card.key} item={card.item} index={i} closing={card.closing} {...props} />
      ))}
    </div>
  );
}
