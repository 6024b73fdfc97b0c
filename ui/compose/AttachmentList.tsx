// The files going with the letter.
import { Paperclip, X } from 'lucide-react';
import type { DraftAttachment } from '../model/types';
import { formatBytes } from '../i18n/text';
import { useI18n } from '../i18n/I18nProvider';
import { attachmentsThatCannotGo } from './attachFiles';

export function AttachmentList(props: { attachments: readonly DraftAttachment[]; onRemove(name: string, size: number): void }) {
  const { t } = useI18n();
  if (!props.attachments.length) return null;
  const stuck = new Set(attachmentsThatCannotGo(props.attachments));
  return (
    <ul className="compose-attachments" data-testid="compose-attachments">
      {props.attachments.map((a) => (
        <li
          key={`${a.name}-${a.size}`}
          className={stuck.has(a) ? 'is-too-big' : undefined}
          title={stuck.has(a) ? t('compose.cannotGoHint', { name: a.name }) : undefined}
        >
          <Paperclip size={13} />
          <span className="compose-attachment-name">{a.name}</span>
          <span className="compose-attachment-size">{formatBytes(a.size)}</span>
          <button type="button" aria-label={t('compose.removeAttachment')} onClick={() => props.onRemove(a.name, a.size)}>
            <X size={13} />
          </button>
        </li>
      ))}
    </ul>
  );
}
