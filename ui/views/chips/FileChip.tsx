import type { MouseEvent } from 'react';
import { kindGradient, kindIcon } from '../../attachments/kinds';
import type { Attachment } from '../../model/types';
import { cx } from '../../theme/colors';
import './chips.css';

export type FileChipSize = 'xs' | 'sm';

/** One attachment named in a strip: the kind's icon on its hue, and the name. */
export function FileChip({ attachment, size, onOpen }: { attachment: Attachment; size: FileChipSize; onOpen(): void }) {
  const Icon = kindIcon(attachment.kind);
  const click = (e: MouseEvent) => {
    e.stopPropagation();
    onOpen();
  };
  return (
    <button type="button" className={cx('chip', 'file-chip', `chip--${size}`)} title={attachment.name} data-file-chip={attachment.id} onClick={click}>
      <span className="chip__badge" style={{ background: kindGradient(attachment.kind) }} aria-hidden="true">
        <Icon size={size === 'xs' ? 9 : 11} />
      </span>
      <span className="chip__name">{attachment.name}</span>
    </button>
  );
}
