// Every step's anchor must be drawn by the screen it points at. Some screens come with
// other work; they are listed here and must leave the list as their anchors land.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { sectionIds } from '../settings/sectionTable';
import { tourSteps } from './chapters';

const root = join(__dirname, '..');
const skipped = new Set(['node_modules', 'dist', 'e2e', 'tour']);

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (skipped.has(name)) return [];
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx$/.test(name) && !/\.test\.tsx$/.test(name) ? [path] : [];
  });
}

const texts = sources(root).map((path) => ({ path: relative(root, path), text: readFileSync(path, 'utf8') }));

/** Whether some screen writes the anchor's attribute (with its value, when it has one). */
function drawn(anchor: string): boolean {
  const [, name, value] = /^\[([a-z-]+)(?:="([^"]+)")?\]$/.exec(anchor) ?? [];
  if (!name) throw new Error(`unexpected anchor ${anchor}`);
  if (!value) return texts.some(({ text }) => new RegExp(`\\s${name}(?=[\\s=/>])`).test(text));
  // The section bar draws one button per id of the section table.
  if (name === 'data-settings-section' && (sectionIds as readonly string[]).includes(value)) return true;
  return texts.some(({ text }) => text.includes(`${name}="${value}"`) || (text.includes(`${name}={`) && text.includes(`'${value}'`)));
}

// Anchors of screens still being built beside this work: contacts, the calendar page and
// its settings, the notices settings, the import group and the settings frame.
const drawnElsewhere: string[] = [];

it('finds every anchor of the 31 steps drawn, or on the list of those still to come', () => {
  const anchors = [...new Set(tourSteps.map((s) => s.anchor))];
  const missing = anchors.filter((a) => !drawn(a));
  // A drawn anchor that is still listed must leave the list, so the list stays true.
  expect(missing).toEqual(drawnElsewhere);
});

it('knows an anchor that nobody draws', () => {
  expect(drawn('[data-nobody-draws-this]')).toBe(false);
  expect(drawn('[data-top-bar]')).toBe(true);
  expect(drawn('[data-settings-section="accounts"]')).toBe(true);
});
