// The blocks of one day column, written into the page directly rather than as a component each: a
// busy week has hundreds of them, and drawing them through React cost most of its first frame.
// The layer covers its column as one grid cell that every block shares, each placed by its margins:
// blocks in flow are painted with the layer instead of each being a positioned layer of its own. One
// click and one press handler serve them all.
import { memo, useLayoutEffect, useRef, type MouseEvent } from 'react';
import type { ColumnPlace, OccurrenceItem } from '../../model/calendarLayout';
import type { Settings } from '../../model/settings';
import type { CalendarIcon } from '../icons/catalogue';
import { useIcons } from '../icons/IconProvider';
import { blockFace, blockSpots, type BlockFace } from './blockFace';
import { blockOccurrenceAt, setBlockOccurrence } from './blockOccurrences';
import { chipColours } from './colourClasses';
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

function span(className: string, text: string): HTMLSpanElement {
  const el = document.createElement('span');
  el.className = className;
  el.textContent = text;
  return el;
}

function iconImage(icon: CalendarIcon, size: number): HTMLImageElement {
  const img = document.createElement('img');
  img.className = 'cal-icon';
  img.src = icon.url;
  img.width = size;
  img.height = size;
  img.alt = icon.name;
  img.title = icon.name;
  img.draggable = false;
  img.dataset.iconId = icon.id;
  return img;
}

interface Drawn {
  /** Holds the block's place alone, so the button's own style is the same as every other block's of its colours. */
  place: HTMLDivElement;
  button: HTMLButtonElement;
  face: BlockFace;
}

function newBlock(): { place: HTMLDivElement; button: HTMLButtonElement } {
  const place = document.createElement('div');
  place.className = 'cal-block-place';
  const button = document.createElement('button');
  button.type = 'button';
  place.appendChild(button);
  return { place, button };
}

/** Writes a face into a block, new or kept from the last drawing. */
function paint({ place, button }: Pick<Drawn, 'place' | 'button'>, face: BlockFace, icons: ReadonlyMap<string, CalendarIcon>) {
  const { spot } = face;
  // one parse of the four numbers rather than one per property (they are ours, never data)
  place.style.cssText = `margin-top:${spot.top}px;height:${spot.height}px;margin-left:${spot.left};width:${spot.width}`;
  button.className = `cal-block${face.bare ? ' cal-block--bare' : ''} ${chipColours(face.bar, face.tint)}`;
  button.title = spot.title;
  if (face.bare) button.setAttribute('aria-label', `${spot.title} ${spot.time}`);
  else button.removeAttribute('aria-label');
  const parts: HTMLElement[] = [];
  if (!face.bare) parts.push(span('cal-block__title', spot.title));
  if (face.showTime) parts.push(span('cal-block__time', spot.time));
  const icon = face.icon && icons.get(face.icon.id);
  if (icon) parts.push(iconImage(icon, face.icon!.size));
  // most blocks of a busy week are too narrow for text: a new one of those has nothing to replace
  if (parts.length || button.firstChild) button.replaceChildren(...parts);
}

function blockFaces(day: Date, timed: OccurrenceItem[], places: Map<OccurrenceItem, ColumnPlace>, width: number, settings: Settings): BlockFace[] {
  return blockSpots(day, timed, places).map((spot) => blockFace(spot, width, settings));
}

export const BlockLayer = memo(function BlockLayer({ day, timed, places, columnWidth, settings, actions }: BlockLayerProps) {
  const layer = useRef<HTMLDivElement>(null);
  const drawn = useRef(new Map<string, Drawn>());
  const icons = useIcons().byId;
  const paintedWith = useRef(icons);
  const facesOf = useRef<{ inputs: unknown[]; faces: BlockFace[] }>({ inputs: [], faces: [] });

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
      const was = kept.get(face.spot.key);
      const block = was ?? newBlock();
      // a grid shown again runs this once more with the same faces: those are left as they are
      if (was?.face !== face || paintedWith.current !== icons) {
        paint(block, face, icons);
        setBlockOccurrence(block.button, face.spot.item);
      }
      next.set(face.spot.key, { ...block, face });
      // a block already in its place is not moved (moving one would drop its focus)
      if (el.children[i] !== block.place) el.insertBefore(block.place, el.children[i] ?? null);
    });
    drawn.current = next;
    paintedWith.current = icons;
  }, [day, timed, places, columnWidth, settings, icons]);

  const onClick = (e: MouseEvent) => {
    const item = blockOccurrenceAt(e.target as Element);
    if (item) actions.edit(item.event, item.occurrence);
  };
  return <div className="cal-hours__blocks" ref={layer} onClick={onClick} onPointerDown={(e) => e.stopPropagation()} />;
});
