import { Link2, Paperclip, Star, BellOff, AppWindow } from 'lucide-react';
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { Avatar, Tooltip } from '../../components/controls';
import { hasThreat, stampsFor } from '../../model/boxes';
import { labelDisplayName } from '../../model/labelText';
import type { Message } from '../../model/types';
import { matchingRuleWith } from '../../rules/match';
import { firstWord } from '../../i18n/text';
import { cx } from '../../theme/colors';
import { muteState } from '../menus/mute';
import { useMail, useTexts } from '../port';
import { rectOf, sealClip, sealHalfClip, type Rect } from './geometry';
import { correspondent, readsUnread } from '../../model/ownLetters';
import { emberText, envelopeLabel, paperOf, trashDaysLeft, whomText } from './print';
import { formatFullDateTime, formatStamp } from '../../i18n/dates';
import { StampMark } from './StampMark';
import { prefersReducedMotion } from './motion';
import './envelope.css';

type Seal = 'intact' | 'breaking' | 'none';
const SEAL_CLIP = sealClip();
const DISPATCH: Record<string, [string, string]> = {
  reply: ['mail.dispatch.reply', 'mail.dispatched.reply'],
  'reply-all': ['mail.dispatch.replyAll', 'mail.dispatched.replyAll'],
  forward: ['mail.dispatch.forward', 'mail.dispatched.forward'],
};

export interface EnvelopeProps {
  message: Message;
  open: boolean;
  inWindow?: boolean;
  onToggle(rect: Rect | null): void;
  roomy?: boolean;
  tight?: boolean;
  linkCount?: number;
}

/** One message drawn as a paper envelope; a click breaks the seal, then opens it. */
export const Envelope = memo(function Envelope({ message, open, inWindow = false, onToggle, roomy, tight, linkCount = 0 }: EnvelopeProps) {
  const { t, language } = useTexts();
  const settings = useMail((s) => s.mailbox?.settings);
  const labels = useMail((s) => s.mailbox?.labels);
  const rules = useMail((s) => s.mailbox?.rules);
  const stamps = useMail((s) => s.mailbox?.stamps);
  const motifs = useMail((s) => s.mailbox?.motifs);
  const fillet = useMail((s) =>
    s.accountId === '' && (s.mailbox?.accounts.length ?? 0) > 1 ? s.mailbox?.accounts.find((a) => a.id === message.accountId)?.color : undefined,
  );
  const [firstDrawn] = useState(() => new Date());
  // The user's own letters carry no seal to break: they never wait to be read.
  const unread = readsUnread(message);
  const [sealState, setSeal] = useState<Seal>(unread ? 'intact' : 'none');
  const timer = useRef<number | undefined>(undefined);
  const ref = useRef<HTMLButtonElement>(null);

  // Marked read elsewhere, the seal goes at once, in the same render: no second pass per read mark.
  const seal: Seal = unread || sealState === 'breaking' ? sealState : 'none';
  // Sealed again only when marked unread after being read. Not on mounting: that no-op update
  // stayed queued at a lower priority, so the envelope's next change drew it a second time.
  const wasUnread = useRef(unread);
  useEffect(() => {
    const sealAgain = unread && !wasUnread.current;
    wasUnread.current = unread;
    if (!sealAgain) return;
    window.clearTimeout(timer.current);
    timer.current = undefined;
    setSeal('intact');
  }, [unread]);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  const paper = paperOf(message, settings ?? {}, firstDrawn);
  const mute = useMemo(() => muteState(message, rules ?? []), [message, rules]);
  const muted = mute.mutedThread || mute.mutedSender;
  const purgeDays = settings?.trashAutoPurgeDays ?? 0;
  const daysLeft = trashDaysLeft(message, purgeDays, firstDrawn);
  const shownStamps = useMemo(
    () => stampsFor(message, stamps ?? [], 2, matchingRuleWith(rules ?? [], message, 'block-remote'), hasThreat(message)),
    [message, stamps, rules],
  );
  const messageLabels = useMemo(() => {
    const known = new Map((labels ?? []).map((l) => [l.id, l]));
    return message.labels.map((id) => known.get(id)).filter((l) => l != null);
  }, [message.labels, labels]);
  const date = new Date(message.date);
  const who = correspondent(message).person;
  const isOpen = open || inWindow;
  // The letter inside is unseen until the envelope first opens: setting its text in every
  // closed envelope was a good part of the desk's first layout. Kept once shown, so it fades out.
  const [letterShown, setLetterShown] = useState(isOpen);
  if (isOpen && !letterShown) setLetterShown(true);
  const dispatch = message.dispatch ? DISPATCH[message.dispatch] : null;

  const click = () => {
    if (seal === 'intact') {
      if (prefersReducedMotion()) setSeal('none');
      else {
        setSeal('breaking');
        timer.current = window.setTimeout(() => setSeal('none'), 260);
      }
    }
    onToggle(rectOf(ref.current));
  };

  return (
    <button
      ref={ref}
      type="button"
      className={cx('env', `env--${paper}`, isOpen && 'env--open', tight && 'env--tight', roomy && 'env--roomy', unread && 'env--unread')}
      aria-label={envelopeLabel(message, t, language, daysLeft, muted, firstDrawn)}
      aria-pressed={isOpen}
      onClick={click}
    >
      {fillet && <span className="env__fillet" style={{ background: fillet }} />}
      {(message.priority !== 'low' || message.starred) && paper !== 'aviador' && <span className="env__stripe" />}
      <span className="env__letter" aria-hidden="true">
        {letterShown && (message.body.find((p) => p.trim()) ?? message.preview).slice(0, 160)}
      </span>
      <span className="env__flap" aria-hidden="true" />
      {message.folder === 'sent' && (
        <span className="env__postmark" title={t('folders.sent')}>
          ✈
        </span>
      )}
      {shownStamps.length > 0 && (
        <span className="env__stamps">
          {shownStamps.map((s) => (
            <StampMark key={s.id} stamp={s} motifs={motifs} />
          ))}
        </span>
      )}
      {unread && shownStamps.length === 0 && <span className="env__dot" />}
      {seal !== 'none' && (
        <span className={cx('env__seal', seal === 'breaking' && 'env__seal--breaking')} aria-hidden="true">
          {seal === 'intact' ? (
            <span className="env__wax" style={{ clipPath: SEAL_CLIP }}>
              <span className="env__mono">Pm</span>
            </span>
          ) : (
            <>
              <span className="env__wax env__wax--left" style={{ clipPath: sealHalfClip('left') }} />
              <span className="env__wax env__wax--right" style={{ clipPath: sealHalfClip('right') }} />
            </>
          )}
        </span>
      )}
      <span className="env__print" style={{ paddingRight: shownStamps.length ? 49 * shownStamps.length + 6 : undefined }}>
        <span className="env__from">
          <Avatar name={who.name || who.email} hue={who.hue} size="xs" />
          <span className="env__sender">{whomText(message, t, firstWord)}</span>
          <span className="env__date" title={formatFullDateTime(date, language)}>
            {formatStamp(date, language, firstDrawn)}
          </span>
        </span>
        <span className={cx('env__subject', tight && 'env__subject--one')} data-testid="subject">
          {message.subject || '—'}
        </span>
        {roomy && <span className="env__preview">{message.preview}</span>}
        <span className="env__meta" style={{ paddingRight: dispatch ? 56 : undefined }}>
          {message.attachments.length > 0 && (
            <span className="env__mark">
              <Paperclip size={11} />
              {message.attachments.length}
            </span>
          )}
          {message.starred && <Star size={11} className="env__star" fill="currentColor" />}
          {muted && (
            <span
              className="env__mark"
              title={t(mute.mutedThread && mute.mutedSender ? 'mail.mutedBothHint' : mute.mutedThread ? 'mail.mutedThreadHint' : 'mail.mutedSenderHint')}
            >
              <BellOff size={11} />
            </span>
          )}
          {inWindow && (
            <span className="env__mark" title={t('mail.inWindow')}>
              <AppWindow size={11} />
            </span>
          )}
          {linkCount > 0 && (
            <span className="env__mark">
              <Link2 size={11} />
              {linkCount}
            </span>
          )}
          {(message.trackingBlocked ?? 0) > 0 && settings?.showTracking !== false && <span className="env__mark">◎ {message.trackingBlocked}</span>}
          {messageLabels.length > 0 && (
            <span className="env__labels" title={messageLabels.map((l) => labelDisplayName(l, t)).join(' · ')}>
              {messageLabels.slice(0, 2).map((l) => (
                <span key={l.id} className="env__label">
                  <span className="env__label-dot" style={{ background: l.color }} />
                  {labelDisplayName(l, t).toUpperCase()}
                </span>
              ))}
              {messageLabels.length > 2 && <span className="env__label">+{messageLabels.length - 2}</span>}
            </span>
          )}
        </span>
      </span>
      {dispatch && (
        <span className="env__dispatch" title={t(dispatch[1])}>
          {t(dispatch[0])}
        </span>
      )}
      {daysLeft != null && (
        <Tooltip label={emberText(daysLeft, t)}>
          <span className="env__ember">
            <span
              className={cx('env__ember-bar', daysLeft <= 1 && 'env__ember-bar--last')}
              style={{ width: `${Math.max(daysLeft / purgeDays, 0.06) * 100}%`, opacity: 0.32 + 0.68 * (daysLeft / purgeDays) }}
            />
            <span className="env__ember-days">{t('trash.emberDays', { n: Math.max(0, daysLeft) })}</span>
          </span>
        </Tooltip>
      )}
    </button>
  );
});
