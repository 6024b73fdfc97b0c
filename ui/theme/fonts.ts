// The three bundled faces come in parts by script (unicode-range). A part declared but not
// loaded takes part in every layout of its face: at each new size and weight it stands in as
// a font looked up among the system's fonts through the browser process, which held the
// desk's first layout 30 to 40 ms. So the latin parts are declared with the page and the
// other scripts' parts once the first screen is drawn; until then such a letter is set in the
// stack's next fonts, as it is while its part loads.
import fraunces from '@fontsource-variable/fraunces/unicode.json';
import geist from '@fontsource-variable/geist/unicode.json';
import mono from '@fontsource-variable/jetbrains-mono/unicode.json';

interface Face {
  family: string;
  weight: string;
  /** Each part's characters, by script. */
  parts: Record<string, string>;
  file(part: string): string;
}

// literal paths, so the build bundles each part's file
const FACES: Face[] = [
  {
    family: 'Geist Variable',
    weight: '100 900',
    parts: geist,
    file: (part) => new URL(`../node_modules/@fontsource-variable/geist/files/geist-${part}-wght-normal.woff2`, import.meta.url).href,
  },
  {
    family: 'JetBrains Mono Variable',
    weight: '100 800',
    parts: mono,
    file: (part) => new URL(`../node_modules/@fontsource-variable/jetbrains-mono/files/jetbrains-mono-${part}-wght-normal.woff2`, import.meta.url).href,
  },
  {
    family: 'Fraunces Variable',
    weight: '100 900',
    parts: fraunces,
    file: (part) => new URL(`../node_modules/@fontsource-variable/fraunces/files/fraunces-${part}-wght-normal.woff2`, import.meta.url).href,
  },
];

const FIRST = 'latin';

function declare(which: (part: string) => boolean): void {
  if (typeof document === 'undefined' || !document.fonts || typeof FontFace === 'undefined') return;
  for (const face of FACES)
    for (const [part, unicodeRange] of Object.entries(face.parts)) {
      if (!which(part)) continue;
      const src = `url(${face.file(part)}) format('woff2-variations')`;
      document.fonts.add(new FontFace(face.family, src, { style: 'normal', weight: face.weight, display: 'swap', unicodeRange }));
    }
}

/** The faces' latin parts, declared as the page's code runs: loaded only when used, as any part. */
export function declareFirstParts(): void {
  declare((part) => part === FIRST);
}

let declared = false;

type IdleWindow = Window & { requestIdleCallback?(run: () => void, options?: { timeout: number }): number };

/**
 * The other scripts' parts (latin-ext, cyrillic, greek, vietnamese), once, after the next frame
 * has been drawn and in an idle moment: for the first screen, whose layout is the one waited on.
 * Declaring them lays out the page's text again (about 20 ms over a settled desk), soon enough
 * to come before a first click.
 */
export function declareOtherParts(): void {
  if (declared || typeof window === 'undefined') return;
  declared = true;
  const w = window as IdleWindow;
  const now = () => declare((part) => part !== FIRST);
  requestAnimationFrame(() =>
    setTimeout(() => {
      if (w.requestIdleCallback) w.requestIdleCallback(now, { timeout: 300 });
      else now();
    }, 0),
  );
}
