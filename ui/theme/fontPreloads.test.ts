import { build } from 'vite';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fontPreloadLinks, fontPreloads } from './fontPreloads';

describe('fontPreloadLinks', () => {
  it.each([
    [
      'the three Latin faces, sorted',
      ['assets/jetbrains-mono-latin-wght-normal-B9.woff2', 'assets/geist-latin-wght-normal-Bg.woff2', 'assets/fraunces-latin-wght-normal-uk.woff2'],
      ['fraunces', 'geist', 'jetbrains-mono'],
    ],
    [
      'no other subset',
      ['assets/geist-latin-ext-wght-normal-DC.woff2', 'assets/geist-cyrillic-wght-normal-BE.woff2', 'assets/fraunces-vietnamese-wght-normal-Cn.woff2'],
      [],
    ],
    [
      'no script, style or other face',
      ['assets/index-Dl.js', 'assets/index-0U.css', 'assets/inter-latin-wght-normal-x.woff2', 'assets/geist-latin-wght-normal-Bg.woff'],
      [],
    ],
  ])('%s', (_, names, faces) => {
    const links = fontPreloadLinks(names);
    expect(links.map((link) => /assets\/([a-z-]+?)-latin/.exec(link)?.[1])).toEqual(faces);
    for (const link of links) expect(link).toMatch(/^<link rel="preload" href="\.\/assets\/[^"]+\.woff2" as="font" type="font\/woff2" crossorigin>$/);
  });
});

describe('fontPreloads in a build', () => {
  it('puts the links after the title, ahead of the entry script', async () => {
    const root = mkdtempSync(join(tmpdir(), 'font-preloads-'));
    try {
      const face = join(root, 'geist-latin-wght-normal.woff2');
      writeFileSync(face, 'not really a font');
      writeFileSync(join(root, 'styles.css'), `@font-face { font-family: G; src: url(./geist-latin-wght-normal.woff2) format('woff2'); }`);
      writeFileSync(join(root, 'main.js'), "import './styles.css';\ndocument.body.dataset.ready = '1';\n");
      writeFileSync(
        join(root, 'index.html'),
        '<!doctype html><html><head><meta charset="UTF-8" /><title>T</title></head><body><script type="module" src="./main.js"></script></body></html>',
      );
      await build({
        root,
        configFile: false,
        logLevel: 'silent',
        base: './',
        plugins: [fontPreloads()],
        build: { outDir: join(root, 'dist'), assetsInlineLimit: 0 },
      });
      const html = readFileSync(join(root, 'dist', 'index.html'), 'utf8');
      const link = html.indexOf('<link rel="preload" href="./assets/geist-latin-wght-normal-');
      expect(link).toBeGreaterThan(html.indexOf('</title>'));
      expect(link).toBeLessThan(html.indexOf('<script type="module"'));
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});
