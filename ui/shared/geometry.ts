// Window sizes and positions.
export interface Size {
  width: number;
  height: number;
}

export const letterWindowDefault: Size = { width: 720, height: 820 };
export const letterWindowMinimum: Size = { width: 380, height: 420 };
const largest = 6000;

export function clampLetterWindowSize(size: Partial<Size> | null | undefined): Size {
  const one = (value: unknown, fallback: number, minimum: number) =>
    typeof value === 'number' && Number.isFinite(value) ? Math.round(Math.min(largest, Math.max(minimum, value))) : fallback;
  return {
    width: one(size?.width, letterWindowDefault.width, letterWindowMinimum.width),
    height: one(size?.height, letterWindowDefault.height, letterWindowMinimum.height),
  };
}

/** Staggered position of the index-th in-app window, kept inside the area. */
export function cascadePosition(index: number, area: Size): { x: number; y: number } {
  const slot = ((index % 8) + 8) % 8;
  const fit = (value: number, limit: number) => Math.round(Math.max(0, Math.min(limit - 676, value)));
  return { x: fit(24 + 26 * slot, area.width), y: fit(16 + 24 * slot, area.height) };
}

export interface LetterWindow {
  messageId: string;
  at: { x: number; y: number } | null;
  z: number;
  native: boolean;
  from: { x: number; y: number; width: number; height: number } | null;
}

export function nextZ(list: readonly LetterWindow[]): number {
  return list.reduce((top, w) => Math.max(top, w.z), 0) + 1;
}

export function raiseLetterWindow(list: LetterWindow[], messageId: string): LetterWindow[] {
  const target = list.find((w) => w.messageId === messageId);
  if (!target) return list;
  if (list.every((w) => w === target || w.z < target.z)) return list;
  const others = list.filter((w) => w !== target).sort((a, b) => a.z - b.z || (a.messageId < b.messageId ? -1 : a.messageId > b.messageId ? 1 : 0));
  const order = [...others, target];
  return list.map((w) => ({ ...w, z: order.indexOf(w) + 1 }));
}
