import { describe, expect, it } from 'vitest';
import { HOUR_HEIGHT, layoutColumns, type OccurrenceItem } from '../../model/calendarLayout';
import { defaultSettings } from '../../model/settings';
import { event, local } from '../model/testEvents';
import { blockFace, blockSpots, MIN_TEXT_BLOCK_PX } from './blockFace';

const day = new Date(2026, 2, 18);
const item = (id: string, start: string, end: string): OccurrenceItem => {
  const e = event({ id, title: id, start, end });
  return { event: e, occurrence: { id, seriesId: id, start, end, recurrent: false } };
};
const timed = [
  item('early', local(2026, 3, 18, 10), local(2026, 3, 18, 11, 30)),
  item('beside', local(2026, 3, 18, 11), local(2026, 3, 18, 12)),
  item('eve', local(2026, 3, 17, 23), local(2026, 3, 18, 0, 30)),
  item('tomorrow', local(2026, 3, 19, 9), local(2026, 3, 19, 10)),
];

describe('the blocks of a day column', () => {
  it('each have their place and text, and only the blocks drawn on that day are there', () => {
    const spots = blockSpots(day, timed, layoutColumns(timed));
    expect(spots.map(({ key, top, height, left, width, columns, title, time }) => ({ key, top, height, left, width, columns, title, time }))).toEqual([
      {
        key: 'early',
        top: 10 * HOUR_HEIGHT,
        height: 1.5 * HOUR_HEIGHT,
        left: '0%',
        width: '50%',
        columns: 2,
        title: 'early',
        time: '10:00 – 11:30 · 1 h 30 min',
      },
      { key: 'beside', top: 11 * HOUR_HEIGHT, height: HOUR_HEIGHT, left: '50%', width: '50%', columns: 2, title: 'beside', time: '11:00 – 12:00 · 1 h' },
      // from the evening before: its part on this day, with the whole span as its text
      { key: 'eve', top: 0, height: 0.5 * HOUR_HEIGHT, left: '0%', width: '100%', columns: 1, title: 'eve', time: '23:00 – 00:30 · 1 h 30 min' },
    ]);
  });

  it('are worked out once per column layout, so what is made ahead is what the grid draws', () => {
    const places = layoutColumns(timed);
    const spots = blockSpots(day, timed, places);
    expect(blockSpots(day, timed, places)).toBe(spots);
    const moved = [...timed.slice(1), item('early', local(2026, 3, 18, 15), local(2026, 3, 18, 16))];
    expect(blockSpots(day, moved, layoutColumns(moved)).find((s) => s.key === 'early')!.top).toBe(15 * HOUR_HEIGHT);
  });

  it.each([
    // column width, blocks side by side: below MIN_TEXT_BLOCK_PX a block draws no text
    { width: 2 * MIN_TEXT_BLOCK_PX, bare: false },
    { width: 2 * MIN_TEXT_BLOCK_PX - 1, bare: true },
  ])('a column $width px wide draws two blocks side by side bare: $bare', ({ width, bare }) => {
    const [early] = blockSpots(day, timed, layoutColumns(timed));
    const face = blockFace(early, width, defaultSettings);
    expect(face.bare).toBe(bare);
    expect(face.showTime).toBe(!bare);
    expect(face.spot).toBe(early);
  });
});
