// @vitest-environment jsdom
// The static start look of index.html and the page's StartupScreen hand over to each other
// without a visible change: same logo, same name, same colours in both themes.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { renderToStaticMarkup } from 'react-dom/server';
import { StartupScreen } from './StartupScreen';
import { dropStartLook } from './startLook';

const indexHtml = readFileSync(join(__dirname, '..', 'index.html'), 'utf8');

function parsed(html: string): Document {
  return new DOMParser().parseFromString(html, 'text/html');
}

function drawing(root: ParentNode) {
  const svg = root.querySelector('svg')!;
  const shapes = [...svg.children].map((shape) => {
    const attrs = [...shape.attributes].map((a) => `${a.name}=${a.value}`).sort();
    return `${shape.tagName.toLowerCase()} ${attrs.join(' ')}`;
  });
  return { viewBox: svg.getAttribute('viewBox'), width: svg.getAttribute('width'), height: svg.getAttribute('height'), shapes };
}

describe('the start look', () => {
  const staticLook = parsed(indexHtml).getElementById('start-look')!;
  const pageLook = parsed(renderToStaticMarkup(<StartupScreen />)).querySelector('[data-testid="startup"]')!;

  it('draws the same logo and name as the page', () => {
    expect(drawing(staticLook)).toEqual(drawing(pageLook));
    expect(drawing(staticLook).shapes).toHaveLength(2);
    expect(staticLook.textContent!.trim()).toBe('Pelmora');
    expect(pageLook.textContent!.trim()).toBe('Pelmora');
  });

  it.each([
    ['light background', 'oklch(97% 0.001 106.424)', 'bg-stone-100'],
    ['light ink', 'oklch(37.4% 0.01 67.558)', 'text-stone-700'],
    ['dark background', '#0e1224', '[.dark_&]:bg-[#0e1224]'],
    ['dark ink', '#9aa3c4', '[.dark_&]:text-[#9aa3c4]'],
  ])('uses the %s of the page', (_, css, className) => {
    expect(indexHtml).toContain(css);
    expect(pageLook.className.split(' ')).toContain(className);
  });

  it('is shown only where the shell marks the main window, and the first screen other than the start look takes it away', () => {
    expect(indexHtml).toMatch(/#start-look\s*{\s*display:\s*none;/);
    expect(indexHtml).toMatch(/:root\[data-start\] #start-look\s*{[^}]*display:\s*grid;/);
    document.body.innerHTML = '<main id="start-look"></main><div id="root"></div>';
    dropStartLook();
    expect(document.getElementById('start-look')).toBeNull();
    expect(document.getElementById('root')).not.toBeNull();
    dropStartLook();
  });
});
