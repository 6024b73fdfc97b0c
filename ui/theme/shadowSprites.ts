// The envelopes' shadows as pictures. Where WebKit draws the page without compositing, as the
// program does, a blurred box-shadow is blurred afresh at every repaint that touches it: on a desk
// of envelopes that was most of each frame of a scroll, a letter's opening or a page of older mail.
// Each shadow token is drawn once per theme into a picture of a box and its shadow, and the tiles
// lay it around each envelope as a nine-part border image (envelope.css), which costs a copy.

export interface ShadowLayer {
  x: number;
  y: number;
  blur: number;
  spread: number;
  color: string;
}

export interface Edges {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

/** The picture's size, where its box lies, how far the shadow reaches past the box, and the nine parts' cuts. */
export interface SpriteGeometry {
  width: number;
  height: number;
  box: { x: number; y: number; width: number; height: number };
  outset: Edges;
  slice: Edges;
}

/** The layers of a `box-shadow` value; inset layers (drawn inside the box) are left out. */
export function shadowLayers(text: string): ShadowLayer[] {
  const layers: ShadowLayer[] = [];
  let depth = 0;
  let start = 0;
  const parts: string[] = [];
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '(') depth++;
    else if (c === ')') depth--;
    else if (c === ',' && depth === 0) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(text.slice(start));
  for (const part of parts) {
    const tokens: string[] = part.trim().match(/[^\s(]+(\([^)]*\))?/g) ?? [];
    if (tokens.length === 0 || tokens.includes('inset')) continue;
    const lengths: number[] = [];
    let color = 'black';
    for (const token of tokens) {
      if (/^-?(\d+\.?\d*|\.\d+)(px)?$/.test(token)) lengths.push(parseFloat(token));
      else color = token;
    }
    if (lengths.length < 2 || lengths.length > 4) continue;
    const [x, y, blur = 0, spread = 0] = lengths;
    layers.push({ x, y, blur: Math.max(0, blur), spread, color });
  }
  return layers;
}

// Skia and the canvas both cut a blur off at three standard deviations, and a blur radius is
// two of them.
const reachOf = (layer: ShadowLayer) => 1.5 * layer.blur;

/**
 * Where the parts of a box of corner `radius` and its shadow lie. The box is drawn at the size of
 * the usual element (`usual`), so the shadow of one that size is the box-shadow's own: with a large
 * blur and a negative spread, a smaller box would cast a fainter shadow; for elements of many sizes,
 * `'converged'`: the size past which the shadow's edges no longer change. The cuts reach into the
 * box as far as the shadow's edges change, but the two opposite cuts together stay within `room`
 * (the least box it is laid around), so no box is small enough for the border image to shrink them.
 */
export function spriteGeometry(
  layers: readonly ShadowLayer[],
  radius: number,
  room: number,
  usual: { width: number; height: number } | 'converged',
): SpriteGeometry {
  const outset: Edges = { top: 0, right: 0, bottom: 0, left: 0 };
  const inner: Edges = { top: 0, right: 0, bottom: 0, left: 0 };
  for (const l of layers) {
    const reach = reachOf(l);
    outset.top = Math.max(outset.top, reach + l.spread - l.y);
    outset.bottom = Math.max(outset.bottom, reach + l.spread + l.y);
    outset.left = Math.max(outset.left, reach + l.spread - l.x);
    outset.right = Math.max(outset.right, reach + l.spread + l.x);
    inner.top = Math.max(inner.top, reach - l.spread + l.y);
    inner.bottom = Math.max(inner.bottom, reach - l.spread - l.y);
    inner.left = Math.max(inner.left, reach - l.spread + l.x);
    inner.right = Math.max(inner.right, reach - l.spread - l.x);
  }
  const sides = ['top', 'right', 'bottom', 'left'] as const;
  for (const side of sides) {
    outset[side] = Math.ceil(Math.max(0, outset[side]));
    inner[side] = Math.ceil(Math.max(0, inner[side]) + radius);
  }
  const size = usual === 'converged' ? { width: inner.left + inner.right + 2, height: inner.top + inner.bottom + 2 } : usual;
  const fit = (a: 'top' | 'left', b: 'bottom' | 'right') => {
    const most = Math.max(2 * radius, Math.floor(room) - 2);
    if (inner[a] + inner[b] <= most) return;
    const scale = most / (inner[a] + inner[b]);
    inner[a] = Math.max(radius, Math.floor(inner[a] * scale));
    inner[b] = Math.max(radius, Math.floor(inner[b] * scale));
  };
  fit('top', 'bottom');
  fit('left', 'right');
  // between the cuts, the part the border image stretches along each edge
  const box = {
    x: outset.left,
    y: outset.top,
    width: Math.max(inner.left + inner.right + 2, Math.round(size.width)),
    height: Math.max(inner.top + inner.bottom + 2, Math.round(size.height)),
  };
  const slice: Edges = {
    top: outset.top + inner.top,
    right: outset.right + inner.right,
    bottom: outset.bottom + inner.bottom,
    left: outset.left + inner.left,
  };
  return { width: box.x + box.width + outset.right, height: box.y + box.height + outset.bottom, box, outset, slice };
}

/**
 * The shadow alone, drawn into `canvas`: the box is cut out, so a see-through paper never shows
 * it. The picture as a data address, or null where the canvas cannot draw.
 */
function drawShadowSprite(canvas: HTMLCanvasElement, layers: readonly ShadowLayer[], geometry: SpriteGeometry, radius: number): string | null {
  canvas.width = geometry.width;
  canvas.height = geometry.height;
  const g = canvas.getContext('2d');
  if (!g || typeof g.roundRect !== 'function') return null;
  const { box } = geometry;
  // Each layer's shape is drawn off the picture and only its shadow, moved back, lands on it.
  const away = geometry.width + 4 * Math.max(1, ...layers.map((l) => l.blur)) + 100;
  for (const l of layers) {
    g.save();
    g.shadowColor = l.color;
    g.shadowBlur = l.blur;
    g.shadowOffsetX = l.x + away;
    g.shadowOffsetY = l.y;
    g.fillStyle = '#000';
    g.beginPath();
    g.roundRect(box.x - l.spread - away, box.y - l.spread, box.width + 2 * l.spread, box.height + 2 * l.spread, Math.max(0, radius + l.spread));
    g.fill();
    g.restore();
  }
  g.globalCompositeOperation = 'destination-out';
  g.beginPath();
  g.roundRect(box.x, box.y, box.width, box.height, radius);
  g.fill();
  return canvas.toDataURL('image/png');
}

const px = (e: Edges) => `${e.top}px ${e.right}px ${e.bottom}px ${e.left}px`;

/** The custom properties envelope.css lays a sprite out with, named `--{name}-*`. */
function spriteProperties(name: string, url: string, geometry: SpriteGeometry): string {
  const { slice, outset } = geometry;
  return (
    `--${name}-image: url("${url}"); ` +
    `--${name}-slice: ${slice.top} ${slice.right} ${slice.bottom} ${slice.left}; ` +
    `--${name}-width: ${px(slice)}; ` +
    `--${name}-outset: ${px(outset)};`
  );
}

// The envelope's shadow at rest and lifted under the pointer, the letter sheet's and the command
// palette's. Each is drawn for a box like the element it is laid around (`probe`'s class gives the
// corners and the least height): the envelopes at a desk's one-cell tile (170 px rows, about 320 px
// wide), the most shown; the sheet and the palette, of many sizes, at the size past which their
// edges no longer change, the palette's cuts kept within its shortest box.
type SpriteKind = 'rest' | 'lift' | 'sheet' | 'palette';
interface SpriteKindSpec {
  name: string;
  token: string;
  probe: string;
  usual: { width: number; height: number } | 'converged';
  least?: number;
}
const ENVELOPE = { width: 320, height: 170 };
const SPRITES: Record<SpriteKind, SpriteKindSpec> = {
  rest: { name: 'env-shadow', token: 'var(--shadow-envelope)', probe: 'env env--tight', usual: ENVELOPE },
  lift: { name: 'env-lift', token: 'var(--shadow-lifted)', probe: 'env env--tight', usual: ENVELOPE },
  sheet: { name: 'sheet-shadow', token: 'var(--shadow-lifted)', probe: 'letter', usual: 'converged', least: Infinity },
  // the palette is at its shortest with no match: field, the words that say so and the footer
  palette: { name: 'palette-shadow', token: 'var(--shadow-lifted)', probe: 'pal', usual: 'converged', least: 200 },
};
const KINDS = Object.keys(SPRITES) as SpriteKind[];
const STYLE_ID = 'pelmora-shadow-sprites';
const ATTRIBUTE = 'data-shadow-sprites';

/** One sprite's custom properties for the theme the document now wears, or null where it cannot be drawn. */
function drawSprite(doc: Document, spec: SpriteKindSpec, usual: SpriteKindSpec['usual']): string | null {
  // An element that is never shown gives the corners, the least height and the shadow with its
  // colours worked out, as the stylesheets and the theme's tokens have them.
  const probe = doc.createElement('div');
  probe.className = spec.probe;
  probe.style.display = 'none';
  probe.style.boxShadow = spec.token;
  doc.body.append(probe);
  try {
    const style = getComputedStyle(probe);
    const radius = parseFloat(style.borderTopLeftRadius) || 0;
    const least = spec.least ?? (parseFloat(style.minHeight) || 0);
    const layers = shadowLayers(style.boxShadow);
    if (layers.length === 0 || least <= 0) return null;
    const geometry = spriteGeometry(layers, radius, least, usual);
    const url = drawShadowSprite(doc.createElement('canvas'), layers, geometry, radius);
    return url && spriteProperties(spec.name, url, geometry);
  } finally {
    probe.remove();
  }
}

// The sprites drawn for the theme the document wears, by kind; a theme change starts afresh.
const drawn = new Map<SpriteKind, string>();

/** The drawn sprites laid out: their properties in a style element, their kinds named on the document. */
function layOut(doc: Document): void {
  let element = doc.getElementById(STYLE_ID);
  if (!drawn.has('rest')) {
    // the envelopes keep their own shadows, and every other element with them
    element?.remove();
    doc.documentElement.removeAttribute(ATTRIBUTE);
    return;
  }
  if (!element) {
    element = doc.createElement('style');
    element.id = STYLE_ID;
    doc.head.append(element);
  }
  element.textContent = `:root { ${[...drawn.values()].join(' ')} }`;
  doc.documentElement.setAttribute(ATTRIBUTE, KINDS.filter((k) => drawn.has(k)).join(' '));
}

/** Draws `kind` for the theme the document now wears; where it cannot be drawn its elements keep their box-shadows. */
function draw(doc: Document, kind: SpriteKind, envelope = ENVELOPE): void {
  const spec = SPRITES[kind];
  try {
    const rule = drawSprite(doc, spec, spec.usual === ENVELOPE ? envelope : spec.usual);
    if (rule) drawn.set(kind, rule);
  } catch {
    // a look, never a reason for the desk not to show: the box-shadows stay
  }
}

/** The size of the one-cell envelopes now shown, or the usual one. */
function shownEnvelope(doc: Document): { width: number; height: number } {
  const shown = doc.querySelector<HTMLElement>('.tile--sm .tile__env > .env');
  // layout sizes: a hovered envelope's tilt does not count
  return shown && shown.offsetWidth > 0 && shown.offsetHeight > 0 ? { width: shown.offsetWidth, height: shown.offsetHeight } : ENVELOPE;
}

type IdleWindow = Window & { requestIdleCallback?(run: () => void, options?: { timeout: number }): number };

function whenQuiet(doc: Document, run: () => void): void {
  const w = doc.defaultView as IdleWindow | null;
  if (w?.requestIdleCallback) w.requestIdleCallback(run, { timeout: 2000 });
  else setTimeout(run, 500);
}

let started: Document | null = null;
// The kinds drawn once their element has first been shown, and again after a theme change.
const later = new Set<SpriteKind>();

function drawWhenQuiet(doc: Document, kind: SpriteKind): void {
  whenQuiet(doc, () => {
    if (drawn.has(kind) || !drawn.has('rest')) return;
    draw(doc, kind);
    layOut(doc);
  });
}

/**
 * Before the first envelope is drawn (the desk's code has come): the resting shadow drawn, the
 * lifted one at the first move of the pointer, when a hover may follow. When the theme changes
 * (the document's `dark` class) they are drawn again before that change is painted, and the
 * sheet's and the palette's in the next quiet moment.
 */
export function startShadowSprites(doc: Document = document): void {
  if (started) return;
  started = doc;
  draw(doc, 'rest');
  layOut(doc);
  if (!drawn.has('rest')) return;
  doc.addEventListener(
    'pointermove',
    () => {
      draw(doc, 'lift', shownEnvelope(doc));
      layOut(doc);
    },
    { once: true, passive: true },
  );
  const root = doc.documentElement;
  const themeOf = () => (root.classList.contains('dark') ? 'dark' : 'light');
  let theme = themeOf();
  new MutationObserver(() => {
    if (themeOf() === theme) return;
    theme = themeOf();
    const kinds = [...drawn.keys()];
    drawn.clear();
    for (const kind of kinds) if (!later.has(kind)) draw(doc, kind, shownEnvelope(doc));
    layOut(doc);
    for (const kind of later) drawWhenQuiet(doc, kind);
  }).observe(root, { attributes: true, attributeFilter: ['class'] });
}

/**
 * The letter sheet's or the palette's shadow, drawn in a quiet moment once it has first been
 * shown (the sheet's stylesheet comes with the first letter opened): that first one keeps its
 * own shadow, the next ones have the picture.
 */
export function addShadowSprite(kind: 'sheet' | 'palette'): void {
  if (!started || later.has(kind)) return;
  later.add(kind);
  drawWhenQuiet(started, kind);
}
