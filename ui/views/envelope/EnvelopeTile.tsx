import { memo, useCallback, useMemo, type CSSProperties } from 'react';
import type { Message } from '../../model/types';
import { cx } from '../../theme/colors';
import { FileChip } from '../chips/FileChip';
import { LinkChip } from '../chips/LinkChip';
import { AttachmentMenu } from '../menus/AttachmentMenu';
import { MessageMenu } from '../menus/MessageMenu';
import { useMail, useMailApi } from '../port';
import type { EnvelopeSize } from '../shapes';
import { MESSAGE_DRAG_TYPE, messageDragPayload } from './drag';
import { Envelope } from './Envelope';
import type { Rect } from './geometry';
import { burnStagger, prefersReducedMotion } from './motion';
import { SelectButton } from './SelectButton';
import { messageLinks, stripLayout, stripLip } from './strip';

export interface EnvelopeTileProps {
  message: Message;
  size: EnvelopeSize;
  open: boolean;
  /** Left out where the tile's select button follows the store's selection itself (the desk). */
  selected?: boolean;
  onOpen(id: string, rect: Rect | null): void;
  onSelect(id: string): void;
  index: number;
  canDrag?: boolean;
  faded?: boolean;
  /** False where the grid around it carries one menu for all its envelopes. */
  menu?: boolean;
}

/** One grid cell: the envelope, its select button, its strip, its drag payload and its burn. */
export const EnvelopeTile = memo(function EnvelopeTile({
  message,
  size,
  open,
  selected,
  onOpen,
  onSelect,
  index,
  canDrag = true,
  faded,
  menu = true,
}: EnvelopeTileProps) {
  const api = useMailApi();
  const stripMode = useMail((s) => s.mailbox?.settings.stripMode ?? 'behind');
  const burnIndex = useMail((s) => s.burning.indexOf(message.id));
  const inWindow = useMail((s) => s.letterWindows.some((w) => w.messageId === message.id));
  // the texts are searched for links once, for the strip and the envelope's count alike
  const links = useMemo(() => messageLinks(message), [message]);
  const strip = useMemo(() => stripLayout(message, size, links), [message, size, links]);
  const linkCount = links.length;
  // kept across selection changes so the envelope itself is not drawn again
  const toggle = useCallback((rect: Rect | null) => onOpen(message.id, rect), [onOpen, message.id]);
  // a file chip opens the letter, as a click on the envelope does, with no rectangle to fly from
  const openPlain = useCallback(() => onOpen(message.id, null), [onOpen, message.id]);
  const chipSize = strip.height <= 30 ? 'xs' : 'sm';
  const showStrip = strip.height > 0 && stripMode !== 'hidden';
  const behind = stripMode === 'behind';
  const roomy = size === 'tall' || size === 'lg';
  const reduced = prefersReducedMotion();
  const burning = burnIndex >= 0;
  const style = {
    animationDelay: reduced ? undefined : `${Math.min(index, 6) * 20}ms`,
    '--burn-delay': burning ? `${burnStagger(burnIndex, reduced)}ms` : undefined,
    '--lip': `${stripLip(strip.height)}px`,
  } as CSSProperties;

  const tile = (
    <div
      className={cx('tile', `tile--${size}`, faded && 'tile--faded', burning && 'tile--burning')}
      data-message-drag={message.id}
      data-testid="message-row"
      draggable={canDrag}
      style={style}
      onDragStart={(e) => {
        if (!canDrag) return;
        e.dataTransfer.setData(MESSAGE_DRAG_TYPE, messageDragPayload(message.id, api.getState().selection));
        e.dataTransfer.effectAllowed = 'move';
      }}
    >
      <div className="tile__body">
        <SelectButton message={message} selected={selected} onSelect={onSelect} />
        <div className="tile__env">
          <Envelope message={message} open={open} inWindow={inWindow} roomy={roomy} tight={showStrip && !roomy} linkCount={linkCount} onToggle={toggle} />
        </div>
        {showStrip && (
          <div
            className={cx('tile__strip', behind && 'tile__strip--behind')}
            // tucked behind, the lip goes under the envelope and the strip's own height stays in sight
            style={{ height: strip.height + (behind ? stripLip(strip.height) : 0) }}
          >
            {strip.thumbs.map((a) => (
              <img key={a.id} className="tile__thumb" src={a.preview} alt={a.name} style={strip.height > 40 ? { flex: 1 } : { width: 62 }} />
            ))}
            {strip.files.map((a) => (
              <AttachmentMenu key={a.id} attachment={a} messageId={message.id}>
                <FileChip attachment={a} size={chipSize} onOpen={openPlain} />
              </AttachmentMenu>
            ))}
            {strip.links.map((l) => (
              <LinkChip key={l.url} link={l} size={chipSize} />
            ))}
          </div>
        )}
        {burning && (
          <span className="tile__fire" aria-hidden="true">
            <span className="tile__front" />
          </span>
        )}
      </div>
    </div>
  );
  return menu ? (
    <MessageMenu message={message} surface="envelope">
      {tile}
    </MessageMenu>
  ) : (
    tile
  );
});
