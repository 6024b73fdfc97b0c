// One attachment: its picture or kind badge and caption, opened with the system's program
// when it is safe; anything else shows the risk panel and never opens.
import { useRef, type DragEvent, type KeyboardEvent } from 'react';
import { invokeOk, isDesktop } from '../bridge/bridge';
import { formatBytes } from '../i18n';
import type { Account, Attachment, Message } from '../model/types';
import { showToast } from '../store/port';
import { AttachmentMenu } from '../views/menus/AttachmentMenu';
import { useTexts } from '../views/port';
import { toastOpened } from './feedback';
import { isOpenable, openAttachment } from './files';
import { RiskPanel } from './RiskPanel';
import './attachments.css';

export const ATTACHMENT_DRAG_TYPE = 'application/x-pelmora-attachment';

const kindHues: Record<string, number> = {
  pdf: 4,
  doc: 224,
  sheet: 148,
  slide: 26,
  image: 190,
  video: 258,
  audio: 286,
  archive: 44,
  calendar: 168,
  other: 214,
};

function onDragStart(event: DragEvent, attachment: Attachment) {
  const { id, name, size, kind } = attachment;
  const data = JSON.stringify({ id, name, size, kind });
  event.dataTransfer.setData(ATTACHMENT_DRAG_TYPE, data);
  event.dataTransfer.effectAllowed = 'copy';
  // A drop in another window may arrive without the data; the shell keeps a copy for it.
  if (isDesktop()) void invokeOk('window:drag_payload_set', { type: ATTACHMENT_DRAG_TYPE, data });
}

export function AttachmentCard({ attachment, message, account }: { attachment: Attachment; message: Message; account: Account | null }) {
  const { t } = useTexts();
  const opening = useRef(false);
  const openable = isOpenable(attachment);
  const canOpen = openable && (!!message || !!attachment.file);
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
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    void open();
  };

  if (!openable) {
    return (
      <AttachmentMenu attachment={attachment} messageId={message.id}>
        <div
          className="att-card att-card--risk"
          draggable
          onDragStart={(e) => onDragStart(e, attachment)}
          data-attachment={attachment.id}
          data-openable="false"
        >
          <RiskPanel attachment={attachment} message={message} account={account} />
        </div>
      </AttachmentMenu>
    );
  }
  const media = attachment.kind === 'video' || attachment.kind === 'audio';
  return (
    <AttachmentMenu attachment={attachment} messageId={message.id}>
      <div
        className="att-card"
        role="button"
        tabIndex={0}
        draggable
        onDragStart={(e) => onDragStart(e, attachment)}
        onClick={() => void open()}
        onKeyDown={onKey}
        data-attachment={attachment.id}
        data-openable={String(canOpen && isDesktop())}
        aria-label={attachment.name}
      >
        <span className="att-card__thumb">
          {attachment.preview ? (
            <img src={attachment.preview} alt="" draggable={false} />
          ) : (
            <span className="att-card__badge" style={{ background: `hsl(${kindHues[attachment.kind] ?? 214} 45% 42%)` }}>
              {attachment.kind}
              {media ? ' ▶' : ''}
            </span>
          )}
        </span>
        <span className="att-card__caption">
          <span className="att-card__name">{attachment.name}</span>
          <span className="att-card__size">{caption}</span>
        </span>
      </div>
    </AttachmentMenu>
  );
}
