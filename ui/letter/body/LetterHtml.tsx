// The seam where a letter's HTML body is drawn. Until the cleaner and its shadow-root host
// take this place, the HTML is read by the browser's inert parser and shown as plain text:
// nothing in it runs, loads or becomes markup of the page.
import { useMemo } from 'react';

export interface LetterHtmlProps {
  html: string;
  /** Whether remote content may load (used by the cleaner; plain text loads nothing). */
  allowRemote?: boolean;
  /** Inline pictures by content id, as data URLs. */
  inline?: ReadonlyMap<string, string>;
  /** Every click on a link inside the body is handed here; the default navigation never runs. */
  onLinkClick?(href: string): void;
}

const BLOCKS = new Set(['P', 'DIV', 'BR', 'LI', 'TR', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'PRE', 'TABLE', 'UL', 'OL', 'HR']);
const SKIP = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'NOSCRIPT', 'HEAD', 'TITLE']);

/** The text of an HTML body with line breaks at block ends. */
export function htmlToText(html: string): string {
  if (typeof DOMParser === 'undefined') return html.replace(/<[^>]*>/g, ' ');
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const out: string[] = [];
  const walk = (node: Node) => {
    if (node.nodeType === Node.TEXT_NODE) {
      out.push((node.textContent ?? '').replace(/\s+/g, ' '));
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE || SKIP.has((node as Element).tagName)) return;
    for (const child of Array.from(node.childNodes)) walk(child);
    if (BLOCKS.has((node as Element).tagName)) out.push('\n');
  };
  if (doc.body) walk(doc.body);
  return out
    .join('')
    .replace(/[ \t]*\n[ \t]*/g, '\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

export function LetterHtml({ html }: LetterHtmlProps) {
  const text = useMemo(() => htmlToText(html), [html]);
  return (
    <div className="letter__html-text" data-testid="letter-html">
      {text}
    </div>
  );
}
