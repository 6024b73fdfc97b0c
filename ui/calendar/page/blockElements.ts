// The elements of an hour grid's blocks, written straight into the page (see BlockLayer), and the
// same blocks made ahead, off the page, for a layer not yet shown.
import type { ColumnPlace, OccurrenceItem } from '../../model/calendarLayout';
import type { Settings } from '../../model/settings';
import type { CalendarIcon } from '../icons/catalogue';
import { blockFace, blockSpots, type BlockFace, type BlockSpot } from './blockFace';
import { setBlockOccurrence } from './blockOccurrences';
import { chipColours } from './colourClasses';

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

export interface Drawn {
  /** Holds the block's place alone, so the button's own style is the same as every other block's of its colours. */
  place: HTMLDivElement;
  button: HTMLButtonElement;
  face: BlockFace;
}

export function newBlock(): { place: HTMLDivElement; button: HTMLButtonElement } {
  const place = document.createElement('div');
  place.className = 'cal-block-place';
  const button = document.createElement('button');
  button.type = 'button';
  place.appendChild(button);
  return { place, button };
}

/** Writes a face into a block, new or kept from the last drawing. */
export function paint({ place, button }: Pick<Drawn, 'place' | 'button'>, face: BlockFace, icons: ReadonlyMap<string, CalendarIcon>) {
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

export function blockFaces(day: Date, timed: OccurrenceItem[], places: Map<OccurrenceItem, ColumnPlace>, width: number, settings: Settings): BlockFace[] {
  return blockSpots(day, timed, places).map((spot) => blockFace(spot, width, settings));
}

// the same occurrence in the same place with the same text (a column laid out again makes new spots)
const sameSpot = (a: BlockSpot, b: BlockSpot) =>
  a === b ||
  (a.item === b.item &&
    a.key === b.key &&
    a.top === b.top &&
    a.height === b.height &&
    a.left === b.left &&
    a.width === b.width &&
    a.title === b.title &&
    a.time === b.time);

/** Whether two faces draw the same block (a face made again for the same width is another object). */
export function sameFace(a: BlockFace, b: BlockFace): boolean {
  if (a === b) return true;
  return (
    sameSpot(a.spot, b.spot) &&
    a.bar === b.bar &&
    a.tint === b.tint &&
    a.bare === b.bare &&
    a.showTime === b.showTime &&
    a.icon?.id === b.icon?.id &&
    a.icon?.size === b.icon?.size
  );
}

/**
 * The blocks of a layer made off the page, for the width the grid is expected to have: a grid drawn
 * hidden makes them while React renders it in idle time, and its first showing puts them in place
 * instead of making them in that frame. A block whose face turns out otherwise is written anew.
 */
export function blocksAhead(faces: readonly BlockFace[], icons: ReadonlyMap<string, CalendarIcon>): Map<string, Drawn> {
  const made = new Map<string, Drawn>();
  for (const face of faces) {
    const block = newBlock();
    paint(block, face, icons);
    setBlockOccurrence(block.button, face.spot.item);
    made.set(face.spot.key, { ...block, face });
  }
  return made;
}
