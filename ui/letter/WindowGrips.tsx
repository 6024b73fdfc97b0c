// Resize grips of a frameless letter window: four edges 7 px wide, kept 16 px clear of the
// corners, and four 15 px corner squares; each starts the shell's resize from that side.
import type { CSSProperties } from 'react';
import { invokeOk } from '../bridge/bridge';

type Direction = 'North' | 'South' | 'West' | 'East' | 'NorthWest' | 'NorthEast' | 'SouthWest' | 'SouthEast';

const EDGE = 7;
const CLEAR = 16;
const CORNER = 15;

export const grips: readonly { direction: Direction; style: CSSProperties; cursor: string }[] = [
  { direction: 'North', style: { top: 0, left: CLEAR, right: CLEAR, height: EDGE }, cursor: 'ns-resize' },
  { direction: 'South', style: { bottom: 0, left: CLEAR, right: CLEAR, height: EDGE }, cursor: 'ns-resize' },
  { direction: 'West', style: { left: 0, top: CLEAR, bottom: CLEAR, width: EDGE }, cursor: 'ew-resize' },
  { direction: 'East', style: { right: 0, top: CLEAR, bottom: CLEAR, width: EDGE }, cursor: 'ew-resize' },
  { direction: 'NorthWest', style: { top: 0, left: 0, width: CORNER, height: CORNER }, cursor: 'nwse-resize' },
  { direction: 'NorthEast', style: { top: 0, right: 0, width: CORNER, height: CORNER }, cursor: 'nesw-resize' },
  { direction: 'SouthWest', style: { bottom: 0, left: 0, width: CORNER, height: CORNER }, cursor: 'nesw-resize' },
  { direction: 'SouthEast', style: { bottom: 0, right: 0, width: CORNER, height: CORNER }, cursor: 'nwse-resize' },
];

export function WindowGrips() {
  return (
    <>
      {grips.map((g) => (
        <div
          key={g.direction}
          data-grip={g.direction}
          style={{ position: 'fixed', zIndex: 50, cursor: g.cursor, ...g.style }}
          onPointerDown={(e) => {
            if (e.button === 0) void invokeOk('window:start_resize_dragging', { direction: g.direction });
          }}
        />
      ))}
    </>
  );
}
