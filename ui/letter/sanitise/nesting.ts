// Mail nested thousands of levels deep costs the parser and the layout time that
// grows with the square of the depth, and no real letter needs it: past a depth,
// further opening tags (and their closing tags) are dropped and their text kept.
import { scanHtml } from './htmlScan';

export const maxNesting = 128;

const voidElements = new Set([
  'area',
  'base',
  'br',
  'col',
  'embed',
  'hr',
  'img',
  'input',
  'link',
  'meta',
  'source',
  'track',
  'wbr',
  'param',
  'keygen',
  'frame',
  'basefont',
  'bgsound',
]);
// Elements the parser closes when another of their group opens.
const closedBySibling: Record<string, string> = {
  p: 'p',
  li: 'li',
  dt: 'd',
  dd: 'd',
  tr: 'tr',
  td: 'cell',
  th: 'cell',
  option: 'option',
  optgroup: 'optgroup',
  tbody: 'section',
  thead: 'section',
  tfoot: 'section',
};
const rawText = new Set(['style', 'script', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript', 'textarea', 'title', 'plaintext']);

export function capNesting(html: string, limit = maxNesting): string {
  if (!html || html.length < limit * 3) return html;
  const stack: string[] = [];
  const open = new Map<string, number>();
  const dropped = new Map<string, number>();
  const cuts: Array<[number, number]> = [];
  const push = (name: string) => {
    stack.push(name);
    open.set(name, (open.get(name) ?? 0) + 1);
  };
  const pop = () => {
    const name = stack.pop()!;
    open.set(name, open.get(name)! - 1);
    return name;
  };
  for (const token of scanHtml(html)) {
    if (token.kind === 'raw') continue;
    const { name } = token;
    if (token.kind === 'start') {
      if (voidElements.has(name) || rawText.has(name)) continue;
      const group = closedBySibling[name];
      if (group && stack.length && closedBySibling[stack[stack.length - 1]] === group) pop();
      if (stack.length >= limit) {
        cuts.push([token.start, token.end]);
        dropped.set(name, (dropped.get(name) ?? 0) + 1);
        continue;
      }
      push(name);
    } else {
      if ((dropped.get(name) ?? 0) > 0) {
        dropped.set(name, dropped.get(name)! - 1);
        cuts.push([token.start, token.end]);
        continue;
      }
      if ((open.get(name) ?? 0) > 0) while (pop() !== name);
    }
  }
  if (!cuts.length) return html;
  const parts: string[] = [];
  let at = 0;
  for (const [start, end] of cuts) {
    parts.push(html.slice(at, start));
    at = end;
  }
  parts.push(html.slice(at));
  return parts.join('');
}
