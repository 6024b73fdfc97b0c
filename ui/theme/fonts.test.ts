import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterEach, beforeEach, vi } from 'vitest';

interface Declared {
  family: string;
  src: string;
  unicodeRange: string;
  weight: string;
}

let declared: Declared[] = [];
let frames: (() => void)[] = [];

beforeEach(() => {
  vi.resetModules();
  declared = [];
  frames = [];
  vi.useFakeTimers();
  vi.stubGlobal(
    'FontFace',
    class {
      constructor(family: string, src: string, d: { unicodeRange: string; weight: string }) {
        declared.push({ family, src, unicodeRange: d.unicodeRange, weight: d.weight });
      }
    },
  );
  vi.stubGlobal('document', { fonts: { add: () => undefined } });
  vi.stubGlobal('window', {});
  vi.stubGlobal('requestAnimationFrame', (run: () => void) => frames.push(run));
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const file = (src: string) => fileURLToPath(/^url\((.*)\) format/.exec(src)![1]);

describe('the bundled faces', () => {
  it('declares the latin parts at once and every other part once, after the next frame', async () => {
    const { declareFirstParts, declareOtherParts } = await import('./fonts');
    declareFirstParts();
    expect(declared.map((d) => d.family)).toEqual(['Geist Variable', 'JetBrains Mono Variable', 'Fraunces Variable']);
    expect(declared.every((d) => d.unicodeRange.startsWith('U+0000-00FF'))).toBe(true);
    const first = declared.length;

    declareOtherParts();
    declareOtherParts();
    expect(declared.length).toBe(first);
    expect(frames.length).toBe(1);
    frames[0]();
    expect(declared.length).toBe(first);
    vi.runAllTimers();
    // latin-ext, cyrillic and vietnamese for Geist; those and Greek for the mono face; Fraunces has no Cyrillic
    const others = declared.slice(first);
    const count = (family: string) => others.filter((d) => d.family === family).length;
    expect([count('Geist Variable'), count('JetBrains Mono Variable'), count('Fraunces Variable')]).toEqual([4, 5, 2]);
    expect(new Set(declared.map((d) => `${d.family} ${d.unicodeRange}`)).size).toBe(declared.length);
    expect(declared.find((d) => d.family === 'JetBrains Mono Variable')!.weight).toBe('100 800');
  });

  it('names a file the package has for every part', async () => {
    const { declareFirstParts, declareOtherParts } = await import('./fonts');
    declareFirstParts();
    declareOtherParts();
    frames[0]();
    vi.runAllTimers();
    expect(declared.length).toBe(14);
    expect(declared.filter((d) => !existsSync(file(d.src)))).toEqual([]);
  });
});
