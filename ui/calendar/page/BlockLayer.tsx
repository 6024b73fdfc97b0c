// The blocks of one day column, written into the page directly rather than as a component each: a
// busy week has hundreds of them, and drawing them through React cost most of its first frame.
// The layer covers its column as one grid cell that every block shares, each placed by its margins:
// blocks in flow are painted with the layer instead of each being a positioned layer of its own. One
// click and one press handler serve them all.
import { memo, useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import type { ColumnPlace, OccurrenceItem } from '../../model/calendarLayout';
import type { Settings } from '../../model/settings';
import { useIcons } from '../icons/IconProvider';
import type { BlockFace } from './blockFace';
import { blockFaces, blocksAhead, newBlock, paint, sameFace, type Drawn } from './blockElements';
import { blockOccurrenceAt, setBlockOccurrence } from './blockOccurrences';
import type { PageActions } from './pageActions';
import type { ColumnWidth } from './useColumnWidth';

export interface BlockLayerProps {
  day: Date;
  timed: OccurrenceItem[];
  places: Map<OccurrenceItem, ColumnPlace>;
  /** Read as the blocks are written: whether a block has room for text depends on it. */
  columnWidth: ColumnWidth;
  settings: Settings;
  actions: PageActions;
}

export const BlockLayer = memo(function BlockLayer({ day, timed, places, columnWidth, settings, actions }: BlockLayerProps) {
  const layer = useRef<HTMLDivElement>(null);
  const drawn = useRef(new Map<string, Drawn>());
  const icons = useIcons().byId;
  const paintedWith = useRef(icons);
  const facesOf = useRef<{ inputs: unknown[]; faces: BlockFace[] }>({ inputs: [], faces: [] });
  // Made once, as the layer is first rendered (for a grid drawn hidden, in idle time) when the
  // width it will have is known; its first writing takes them instead of making its blocks.
  const [ahead] = useState(() => {
    const width = columnWidth.expected();
    return width === undefined ? null : blocksAhead(blockFaces(day, timed, places, width, settings), icons);
  });

  // before the frame is painted, so the blocks come in the same frame as their column
  useLayoutEffect(() => {
    const el = layer.current;
    if (!el) return;
    // the faces are worked out here, once the width can be read, so the grid draws in one pass
    const width = columnWidth.read(el);
    const inputs = [day, timed, places, width, settings];
    const last = facesOf.current;
    // a grid shown again (or a new reader of the same width) keeps its faces, and so its blocks
    if (inputs.some((x, i) => x !== last.inputs[i])) facesOf.current = { inputs, faces: blockFaces(day, timed, places, width, settings) };
    const faces = facesOf.current.faces;
    const kept = drawn.current;
    const shown = new Set(faces.map((f) => f.spot.key));
    // the blocks that go are taken out first, so the ones that stay need no move
    for (const [key, { place }] of kept) if (!shown.has(key)) place.remove();
    const next = new Map<string, Drawn>();
    faces.forEach((face, i) => {
      const was = kept.get(face.spot.key) ?? ahead?.get(face.spot.key);
      const block = was ?? newBlock();
      // a grid shown again runs this once more with the same faces: those are left as they are
      if (!was || !sameFace(was.face, face) || paintedWith.current !== icons) {
        paint(block, face, icons);
        setBlockOccurrence(block.button, face.spot.item);
      }
      next.set(face.spot.key, { ...block, face });
      // a block already in its place is not moved (moving one would drop its focus)
      if (el.children[i] !== block.place) el.insertBefore(block.place, el.children[i] ?? null);
    });
    drawn.current = next;
    paintedWith.current = icons;
    // what was made ahead is in the page now, or outdated
    ahead?.clear();
  }, [day, timed, places, columnWidth, settings, icons, ahead]);

  const onClick = (e: MouseEvent) => {
    const item = blockOccurrenceAt(e.target as Element);
    if (item) actions.edit(item.event, item.occurrence);
  };
  return <div className="cal-hours__blocks" ref={layer} onClick={onClick} onPointerDown={(e) => e.stopPropagation()} />;
});
