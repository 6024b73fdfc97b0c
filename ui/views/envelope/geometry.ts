export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function rectOf(el: Element | null | undefined): Rect | null {
  if (!el) return null;
  const r = el.getBoundingClientRect();
  if (!r.width || !r.height) return null;
  return { x: r.x, y: r.y, width: r.width, height: r.height };
}

const round = (v: number, places: number) => {
  const f = 10 ** places;
  return Math.round(v * f) / f;
};

/** The transform that puts a target where an origin rectangle is, for opening animations. */
export function flyFrom(origin: Rect, target: Rect): { x: number; y: number; scale: number } {
  if (!target.width || !target.height) return { x: 0, y: 0, scale: 1 };
  const x = round(origin.x + origin.width / 2 - (target.x + target.width / 2), 1);
  const y = round(origin.y + origin.height / 2 - (target.y + target.height / 2), 1);
  let scale = round(Math.min(1, Math.max(0.08, origin.width / target.width)), 3);
  if (scale === 0) scale = 0.08;
  return { x, y, scale };
}

/** A round, slightly wobbly star: the outline of a wax seal. */
export function sealClip(points = 12, depth = 0.9, wobble = 0.04): string {
  const corners = Math.max(4, points) * 2;
  const parts: string[] = [];
  for (let i = 0; i < corners; i++) {
    const angle = (i / corners) * Math.PI * 2 - Math.PI / 2;
    const radius = (i % 2 === 0 ? 50 : 50 * depth) * (1 + wobble * Math.sin(i * 2.399));
    const x = 50 + radius * Math.cos(angle);
    const y = 50 + radius * Math.sin(angle);
    parts.push(`${round(x, 2)}% ${round(y, 2)}%`);
  }
  return `polygon(${parts.join(', ')})`;
}

const SEAM: [number, number][] = [
  [54, 0],
  [48, 18],
  [55, 36],
  [47, 54],
  [54, 72],
  [49, 88],
  [53, 100],
];

/** One half of the seal, cut along a fixed jagged seam. */
export function sealHalfClip(side: 'left' | 'right'): string {
  const seam = SEAM.map(([x, y]) => `${x}% ${y}%`);
  const pts = side === 'left' ? ['0% 0%', ...seam, '0% 100%'] : ['100% 0%', ...seam, '100% 100%'];
  return `polygon(${pts.join(', ')})`;
}
