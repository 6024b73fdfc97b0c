import type { MessageShape } from '../shapes';

export type LaneId = 'pending' | 'to-reply' | 'archived';

export const boardLanes: readonly { id: LaneId; titleKey: string }[] = [
  { id: 'pending', titleKey: 'board.pending' },
  { id: 'to-reply', titleKey: 'board.toReply' },
  { id: 'archived', titleKey: 'board.archived' },
];

export const LANE_LIMIT = 60;
// The outbox stays off the board with sent mail: a drag must never cancel a scheduled send.
const OFF_BOARD = new Set(['trash', 'spam', 'sent', 'outbox']);

/** Every message of every account by lane, newest first, at most 60 a lane. */
export function laneMessages<M extends MessageShape>(messages: readonly M[]): Record<LaneId, M[]> {
  const lanes: Record<LaneId, M[]> = { pending: [], 'to-reply': [], archived: [] };
  for (const m of messages) {
    if (OFF_BOARD.has(m.folder)) continue;
    const lane = lanes[m.boardLane as LaneId];
    if (lane) lane.push(m);
  }
  for (const id of Object.keys(lanes) as LaneId[]) {
    lanes[id] = lanes[id].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0)).slice(0, LANE_LIMIT);
  }
  return lanes;
}

export function isLane(id: unknown): id is LaneId {
  return id === 'pending' || id === 'to-reply' || id === 'archived';
}
