// The first screen sets text in the three faces' Latin files. Found only once the styles
// are applied, they arrive after the first layout, which is then done twice (and first in
// fallbacks looked up in the system's fonts); asked for by the page itself, they load while
// the script is still being read.
import type { Plugin } from 'vite';

const FIRST_SCREEN_FACES = /^assets\/(geist|fraunces|jetbrains-mono)-latin-wght-normal-[\w-]+\.woff2$/;

/** The preload links for the first screen's font files among the built files, in a stable order. */
export function fontPreloadLinks(fileNames: readonly string[]): string[] {
  return fileNames
    .filter((name) => FIRST_SCREEN_FACES.test(name))
    .sort()
    .map((name) => `<link rel="preload" href="./${name}" as="font" type="font/woff2" crossorigin>`);
}

/** Adds the links to the built index.html, after its title and ahead of the script. */
export function fontPreloads(): Plugin {
  return {
    name: 'pelmora-font-preloads',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, context) {
        const links = fontPreloadLinks(Object.keys(context.bundle ?? {}));
        if (!links.length) return html;
        return html.replace('</title>', `</title>\n    ${links.join('\n    ')}`);
      },
    },
  };
}
