// What one block of the hour grid shows and where: worked out from the occurrence alone, so the
// block layer can write it straight into the page. The part that does not depend on the column's
// drawn width (its place and its text) is kept per day column's layout, so the page's work ahead
// in idle time makes it before the grid first opens.
import { blockGeometry, type ColumnPlace, type OccurrenceItem } from '../../model/calendarLayout';
import { durationLabel, minutesBetween } from '../../model/eventDraft';
import type { Settings } from '../../model/settings';
import { importanceColor } from '../model/importance';

/** A block narrower than this has no room for one glyph beside its bar and padding: it draws no text. */
export const MIN_TEXT_BLOCK_PX = 20;
/** A block shorter than this shows its title only. */
const TIME_LINE_PX = 34;

/** A block's place in its column and its text, whatever the column's width. */
export interface BlockSpot {
  key: string;
  item: OccurrenceItem;
  top: number;
  height: number;
  left: string;
  width: string;
  /** How many blocks stand side by side with it. */
  columns: number;
  minutes: number;
  title: string;
  /** "HH:MM – HH:MM · duration" */
  time: string;
}

export interface BlockFace {
  spot: BlockSpot;
  bar: string;
  tint: string | undefined;
  /** Too narrow for text: the title and time go to the tooltip and the accessible name only. */
  bare: boolean;
  showTime: boolean;
  /** The event's icon and its size, when the block is long and tall enough for one. */
  icon: { id: string; size: number } | null;
}

const pad = (n: number) => String(n).padStart(2, '0');
const hhmm = (d: Date) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;

function blockSpot(item: OccurrenceItem, day: Date, place: ColumnPlace): BlockSpot | null {
  const start = new Date(item.occurrence.start);
  const end = new Date(item.occurrence.end);
  const g = blockGeometry(start, end, day);
  if (!g) return null;
  const minutes = minutesBetween(start, end);
  return {
    key: item.occurrence.id,
    item,
    top: g.top,
    height: g.height,
    left: `${(place.column / place.columns) * 100}%`,
    width: `${100 / place.columns}%`,
    columns: place.columns,
    minutes,
    title: item.event.title,
    time: `${hhmm(start)} – ${hhmm(end)} · ${durationLabel(minutes)}`,
  };
}

// per day column's layout (the column cache hands the same one back for the same window)
const spotsOf = new WeakMap<ReadonlyMap<OccurrenceItem, ColumnPlace>, BlockSpot[]>();

/** The blocks of one day column, in the order of `timed`: those drawn on `day`, with their places. */
export function blockSpots(day: Date, timed: readonly OccurrenceItem[], places: ReadonlyMap<OccurrenceItem, ColumnPlace>): BlockSpot[] {
  let spots = spotsOf.get(places);
  if (!spots) {
    spots = [];
    for (const item of timed) {
      const place = places.get(item);
      const spot = place && blockSpot(item, day, place);
      if (spot) spots.push(spot);
    }
    spotsOf.set(places, spots);
  }
  return spots;
}

export function blockFace(spot: BlockSpot, columnWidth: number, settings: Settings): BlockFace {
  const { item } = spot;
  const bare = columnWidth / spot.columns < MIN_TEXT_BLOCK_PX;
  const iconPx = Math.min(56, spot.height - 8);
  return {
    spot,
    bar: importanceColor(settings, item.event.importance),
    tint: item.event.tint,
    bare,
    showTime: !bare && spot.height >= TIME_LINE_PX,
    icon: !bare && item.event.icon && spot.minutes >= 60 && iconPx >= 20 ? { id: item.event.icon, size: iconPx } : null,
  };
}
