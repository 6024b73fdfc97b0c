// What one block of the hour grid shows and where: worked out from the occurrence alone, so the
// block layer can write it straight into the page.
import { blockGeometry, type ColumnPlace, type OccurrenceItem } from '../../model/calendarLayout';
import { durationLabel, minutesBetween } from '../../model/eventDraft';
import type { Settings } from '../../model/settings';
import { importanceColor } from '../model/importance';

/** A block narrower than this has no room for one glyph beside its bar and padding: it draws no text. */
export const MIN_TEXT_BLOCK_PX = 20;
/** A block shorter than this shows its title only. */
const TIME_LINE_PX = 34;

export interface BlockFace {
  key: string;
  item: OccurrenceItem;
  top: number;
  height: number;
  left: string;
  width: string;
  bar: string;
  tint: string | undefined;
  title: string;
  /** "HH:MM – HH:MM · duration" */
  time: string;
  /** Too narrow for text: the title and time go to the tooltip and the accessible name only. */
  bare: boolean;
  showTime: boolean;
  /** The event's icon and its size, when the block is long and tall enough for one. */
  icon: { id: string; size: number } | null;
}

const pad = (n: number) => String(n).padStart(2, '0');
const hhmm = (d: Date) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;

export function blockFace(item: OccurrenceItem, day: Date, place: ColumnPlace, columnWidth: number, settings: Settings): BlockFace | null {
  const start = new Date(item.occurrence.start);
  const end = new Date(item.occurrence.end);
  const g = blockGeometry(start, end, day);
  if (!g) return null;
  const minutes = minutesBetween(start, end);
  const bare = columnWidth / place.columns < MIN_TEXT_BLOCK_PX;
  const iconPx = Math.min(56, g.height - 8);
  return {
    key: item.occurrence.id,
    item,
    top: g.top,
    height: g.height,
    left: `${(place.column / place.columns) * 100}%`,
    width: `${100 / place.columns}%`,
    bar: importanceColor(settings, item.event.importance),
    tint: item.event.tint,
    title: item.event.title,
    time: `${hhmm(start)} – ${hhmm(end)} · ${durationLabel(minutes)}`,
    bare,
    showTime: !bare && g.height >= TIME_LINE_PX,
    icon: !bare && item.event.icon && minutes >= 60 && iconPx >= 20 ? { id: item.event.icon, size: iconPx } : null,
  };
}
