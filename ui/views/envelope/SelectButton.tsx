import { memo } from 'react';
import type { Message } from '../../model/types';
import { useMail, useTexts } from '../port';
import { selectLabel } from './print';
import { isSelected } from './selection';

export interface SelectButtonProps {
  message: Message;
  /** Given by a caller that tracks the selection itself; else this message's own place in the store's selection. */
  selected?: boolean;
  onSelect(id: string): void;
}

/**
 * An envelope's select button. It alone follows whether its message is selected, so a
 * selection of hundreds redraws these buttons and no envelope; the tile's selected look hangs
 * on its `aria-pressed` (see envelope.css), the check mark is drawn by the stylesheet.
 */
export const SelectButton = memo(function SelectButton({ message, selected, onSelect }: SelectButtonProps) {
  const { t } = useTexts();
  const inSelection = useMail((s) => selected === undefined && isSelected(s.selection, message.id));
  return (
    <button
      type="button"
      className="tile__select"
      aria-label={selectLabel(message, t)}
      aria-pressed={selected ?? inSelection}
      onClick={() => onSelect(message.id)}
    />
  );
});
