// One attachment: its picture or kind badge and caption, opened with the system's program
// when it is safe; anything else shows the risk panel (a badge in small cards) and never opens.
import { Play } from 'lucide-react';
import { useRef, type DragEvent, type KeyboardEvent, type MouseEvent, type ReactElement } from 'react';
import { invokeOk, isDesktop } from '../bridge/bridge';
import { formatBytes } from '../i18n';
import type { Attachment, Message } from '../model/types';
import { showToast } from '../store/port';
import { cx } from '../theme/colors';
import { AttachmentMenu } from '../views/menus/AttachmentMenu';
import { useMail, useTexts } from '../views/port';
import { toastOpened } from './feedback';
import { isOpenable, openAttachment } from './files';
import { kindGradient, kindIcon } from './kinds';
import { classifyAttachment, riskExtensionText } from './risk';
import { RiskPanel } from './RiskPanel';
import './attachments.css';

export const ATTACHMENT_DRAG_TYPE = 'application/x-pelmora-attachment';

export type AttachmentGateSize = 'xs' | 'sm' | 'md' | 'lg';

function onDragStart(event: DragEvent, attachment: Attachment) {
  const { id, name, size, kind } = attachment;
  const data = JSON.stringify({ id, name, size, kind });
  event.dataTransfer.setData(ATTACHMENT_DRAG_TYPE, data);
  event.dataTransfer.effectAllowed = 'copy';
  // A drop in another window may arrive without the data; the shell keeps a copy for it.
  if (isDesktop()) void invokeOk('window:drag_payload_set', { type: ATTACHMENT_DRAG_TYPE, data });
}

/** The message that carries the attachment: the one given, else the mailbox's. */
function useCarrier(attachment: Attachment, given: Message | undefined) {
  const found = useMail((s) => (given ? undefined : s.mailbox?.messages.find((m) => m.attachments.some((a) => a.id === attachment.id))));
  const message = given ?? found ?? null;
  const account = useMail((s) => (message ? (s.mailbox?.accounts.find((a) => a.id === message.accountId) ?? null) : null));
  return { message, account };
}

/**
 * The attachment card: a click, Enter or Space opens a safe attachment through the system
 * (its bytes fetched first); a risky one shows why instead. "sm" is an 86 px square, "xs" a
 * smaller one; "md" and "lg" carry a caption, and "lg" the whole risk panel.
 */
export function AttachmentOpenGate({ attachment, message: given, size }: { attachment: Attachment; message?: Message; size: AttachmentGateSize }) {
  const { t } = useTexts();
  const { message, account } = useCarrier(attachment, given);
  const opening = useRef(false);
  const openable = isOpenable(attachment);
  const canOpen = openable && (!!message || !!attachment.file);
  const small = size === 'xs' || size === 'sm';
  const caption = attachment.meta || formatBytes(attachment.size);

  const open = async () => {
    if (!canOpen || opening.current) return;
    opening.current = true;
    showToast({ tone: 'info', title: t('security.opening') });
    try {
      toastOpened(await openAttachment(attachment, message, account), t);
    } catch {
      toastOpened('error', t);
    } finally {
      opening.current = false;
    }
  };
  const onClick = (event: MouseEvent) => {
    // a card inside a clickable row opens the file, not the row
    event.stopPropagation();
    void open();
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    event.stopPropagation();
    void open();
  };
  const withMenu = (card: ReactElement) =>
    message ? (
      <AttachmentMenu attachment={attachment} messageId={message.id}>
        {card}
      </AttachmentMenu>
    ) : (
      card
    );

  if (!openable) {
    const verdict = classifyAttachment(attachment);
    const level = verdict.level === 'safe' ? 'danger' : verdict.level;
    return withMenu(
      <div
        className={cx('att-card', 'att-card--risk', `att-card--${size}`)}
        draggable
        onDragStart={(e) => onDragStart(e, attachment)}
        data-attachment={attachment.id}
        data-openable="false"
        title={small ? `${attachment.name} · ${t(`security.reason.${verdict.reason}`, { name: verdict.inside ?? '' })}` : undefined}
      >
        {small || !message ? (
          <>
            <span className="att-card__thumb att-card__thumb--risk">
              <span className="risk__level" data-level={level}>
                {t(level === 'danger' ? 'security.danger' : 'security.warning')}
              </span>
              <span className="att-card__ext">{riskExtensionText(verdict)}</span>
            </span>
            <span className="att-card__name">{attachment.name}</span>
          </>
        ) : (
          <RiskPanel attachment={attachment} message={message} account={account} />
        )}
      </div>,
    );
  }
  const media = attachment.kind === 'video' || attachment.kind === 'audio';
  const Icon = kindIcon(attachment.kind);
  return withMenu(
    <div
      className={cx('att-card', `att-card--${size}`)}
      role="button"
      tabIndex={0}
      draggable
      onDragStart={(e) => onDragStart(e, attachment)}
      onClick={onClick}
      onKeyDown={onKey}
      data-attachment={attachment.id}
      data-openable={String(canOpen && isDesktop())}
      aria-label={attachment.name}
      title={small ? `${attachment.name} · ${caption}` : undefined}
    >
      <span className="att-card__thumb">
        {attachment.preview ? (
          <img src={attachment.preview} alt="" draggable={false} />
        ) : (
          <span className="att-card__badge" style={{ background: kindGradient(attachment.kind) }}>
            <Icon size={small ? 16 : 20} aria-hidden="true" />
            {!small && <span>{attachment.kind}</span>}
          </span>
        )}
        {media && <Play size={small ? 12 : 14} className="att-card__play" aria-hidden="true" />}
      </span>
      <span className="att-card__caption">
        <span className="att-card__name">{attachment.name}</span>
        {!small && <span className="att-card__size">{caption}</span>}
      </span>
    </div>,
  );
}
