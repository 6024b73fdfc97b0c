import { describe, expect, it } from 'vitest';
import { shadowLayers, spriteGeometry, type ShadowLayer } from './shadowSprites';

describe('shadowLayers', () => {
  it.each([
    [
      'the computed form, colour first',
      'rgba(0, 0, 0, 0.4) 0px 1px 2px 0px, rgba(0, 0, 0, 0.55) 0px 8px 20px -6px',
      [
        { x: 0, y: 1, blur: 2, spread: 0, color: 'rgba(0, 0, 0, 0.4)' },
        { x: 0, y: 8, blur: 20, spread: -6, color: 'rgba(0, 0, 0, 0.55)' },
      ],
    ],
    [
      'the token form, colour last and lengths left out',
      '0 1px 2px #0006, 3px 4px #23262f14',
      [
        { x: 0, y: 1, blur: 2, spread: 0, color: '#0006' },
        { x: 3, y: 4, blur: 0, spread: 0, color: '#23262f14' },
      ],
    ],
    ['an inset layer left out', 'inset 0 0 0 3px red, 0 2px 4px blue', [{ x: 0, y: 2, blur: 4, spread: 0, color: 'blue' }]],
    ['no shadow', 'none', []],
    ['nothing', '', []],
  ])('reads %s', (_name, text, layers) => {
    expect(shadowLayers(text)).toEqual(layers);
  });
});

/** Every point a layer's blurred shadow reaches, relative to a box at (0, 0) of the given size. */
function reached(layer: ShadowLayer, width: number, height: number) {
  const reach = 1.5 * layer.blur;
  return {
    left: layer.x - layer.spread - reach,
    top: layer.y - layer.spread - reach,
    right: width + layer.x + layer.spread + reach,
    bottom: height + layer.y + layer.spread + reach,
  };
}

describe('spriteGeometry', () => {
  const night = shadowLayers('0 1px 2px #0006, 0 8px 20px -6px #0000008c, 0 24px 50px -20px #000000b3');
  const lifted = shadowLayers('0 4px 10px #00000073, 0 30px 60px -20px #000000bf, 0 60px 120px -50px #000000e6');

  it('places a single layer by its offset, blur and spread', () => {
    const g = spriteGeometry([{ x: 0, y: 10, blur: 20, spread: 0, color: 'black' }], 10, 1000, { width: 0, height: 0 });
    expect(g.outset).toEqual({ top: 20, right: 30, bottom: 40, left: 30 });
    // into the box: as far as the shadow's edge changes, and the corner
    expect(g.slice).toEqual({ top: 20 + 50, right: 30 + 40, bottom: 40 + 30, left: 30 + 40 });
    expect(g.box).toEqual({ x: 30, y: 20, width: 40 + 40 + 2, height: 50 + 30 + 2 });
    expect([g.width, g.height]).toEqual([30 + 82 + 30, 20 + 82 + 40]);
    // drawn at a usual envelope's size, the cuts stay where they were
    const usual = spriteGeometry([{ x: 0, y: 10, blur: 20, spread: 0, color: 'black' }], 10, 1000, { width: 320, height: 170 });
    expect(usual.box).toEqual({ x: 30, y: 20, width: 320, height: 170 });
    expect(usual.slice).toEqual(g.slice);
    expect([usual.width, usual.height]).toEqual([30 + 320 + 30, 20 + 170 + 40]);
  });

  it.each([
    ['the envelope at rest', night],
    ['the envelope lifted', lifted],
  ])('holds all of %s, and its cuts fit the least envelope', (_name, layers) => {
    const room = 108;
    const g = spriteGeometry(layers, 10, room, { width: 320, height: 170 });
    for (const layer of layers) {
      const r = reached(layer, g.box.width, g.box.height);
      expect(g.box.x + r.left).toBeGreaterThanOrEqual(0);
      expect(g.box.y + r.top).toBeGreaterThanOrEqual(0);
      expect(g.box.x + r.right).toBeLessThanOrEqual(g.width);
      expect(g.box.y + r.bottom).toBeLessThanOrEqual(g.height);
    }
    // the parts inside the box never overlap on a box of the least height or width
    expect(g.slice.top - g.outset.top + g.slice.bottom - g.outset.bottom).toBeLessThan(room);
    expect(g.slice.left - g.outset.left + g.slice.right - g.outset.right).toBeLessThan(room);
    // and each keeps the corner
    for (const side of ['top', 'right', 'bottom', 'left'] as const) expect(g.slice[side] - g.outset[side]).toBeGreaterThanOrEqual(10);
  });

  it("draws a box of many sizes at the size past which its shadow's edges no longer change, its cuts within the least", () => {
    const free = spriteGeometry(lifted, 18, Infinity, { width: 0, height: 0 });
    const g = spriteGeometry(lifted, 18, 200, 'converged');
    expect([g.box.width, g.box.height]).toEqual([free.box.width, free.box.height]);
    expect(g.slice.top - g.outset.top + g.slice.bottom - g.outset.bottom).toBeLessThan(200);
    expect(free.slice.top - free.outset.top + free.slice.bottom - free.outset.bottom).toBeGreaterThan(200);
  });

  it('reaches nothing outside for a shadow held inside the box', () => {
    const g = spriteGeometry([{ x: 0, y: 0, blur: 0, spread: -30, color: 'black' }], 10, 108, { width: 320, height: 170 });
    expect(g.outset).toEqual({ top: 0, right: 0, bottom: 0, left: 0 });
  });
});
