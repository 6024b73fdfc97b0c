import { resolveMotif } from '../../model/boxes';
import { stampDisplayName } from '../../model/stampText';
import type { Motif, Stamp } from '../../model/types';
import { useTexts } from '../port';
import { MotifIcon } from './MotifIcon';

// Box width and height, icon, name text and perforation inset, in pixels.
const SIZES = { sm: [22, 28, 10, 5, 2.5], md: [34, 43, 15, 6.5, 2.5], lg: [44, 56, 20, 8.5, 3.5] } as const;

/** A perforated printed stamp, tilted a little, drawn with its motif's icon in the motif's tint. */
export function StampMark({
  stamp,
  motifs = [],
  size = 'md',
  showName = true,
}: {
  stamp: Stamp;
  /** The mailbox's own motifs; the built-in ones are always known. */
  motifs?: readonly Motif[];
  size?: 'sm' | 'md' | 'lg';
  showName?: boolean;
}) {
  const { t } = useTexts();
  const motif = resolveMotif(stamp.motif, motifs);
  const name = stampDisplayName(stamp, t, motifs);
  const [w, h, icon, text, inset] = SIZES[size];
  return (
    <span
      className="stamp"
      title={name}
      style={{ width: w, height: h, padding: inset, color: motif.tint }}
      data-stamp-motif={motif.id}
      data-stamp-icon={motif.icon}
    >
      <MotifIcon name={motif.icon} size={showName ? icon : size === 'sm' ? 13 : 16} />
      {showName && (
        <span className="stamp__name" style={{ fontSize: text }}>
          {name.toUpperCase()}
        </span>
      )}
    </span>
  );
}
