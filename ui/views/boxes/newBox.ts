/** The owner a new box starts with: the shown account, else the first account, else every account. */
export function newBoxOwner(accounts: readonly { id: string }[], shown: string): string {
  if (shown && accounts.some((a) => a.id === shown)) return shown;
  return accounts[0]?.id ?? '';
}

/** The desk layer's width and the gaps between it and the envelope grid, for placing a new box. */
export function deskArea(desk: HTMLElement | null, fallbackWidth: number): { width: number; left: number; right: number } {
  const layer = desk?.querySelector<HTMLElement>('[data-desk-scroll]');
  const grid = desk?.querySelector<HTMLElement>('[data-desk-grid]');
  if (!layer || !grid) return { width: fallbackWidth, left: 0, right: 0 };
  const l = layer.getBoundingClientRect();
  const g = grid.getBoundingClientRect();
  return { width: l.width || fallbackWidth, left: Math.max(0, g.left - l.left), right: Math.max(0, l.right - g.right) };
}
