// The letter's style sheets scrubbed in its text, before the browser parses it. Changing a
// style element's text once it is parsed makes the browser go over the document's other
// sheets, so a letter of thousands of sheets cleaned in the tree costs the square of their
// number. The cleaner's hook still judges every sheet it meets: one whose text is among these
// scrubbed texts is left as it is, any other (a sheet this reader did not see) is scrubbed there.
import { scrubCss, type ScrubOptions } from './css';
import { scanHtml } from './htmlScan';

export interface ScrubbedSheets {
  html: string;
  /** The scrubbed texts put in place. */
  sheets: ReadonlySet<string>;
}

export function scrubStyleSheets(html: string, options: ScrubOptions): ScrubbedSheets {
  const sheets = new Set<string>();
  if (!/<style/i.test(html)) return { html, sheets };
  const parts: string[] = [];
  let at = 0;
  for (const token of scanHtml(html)) {
    if (token.kind !== 'raw' || token.name !== 'style' || token.start === token.end) continue;
    // as the parser hands the text over: line breaks as "\n", NUL as U+FFFD
    const scrubbed = scrubCss(token.text.replace(/\r\n?/g, '\n').replace(/\0/g, '\ufffd'), options);
    sheets.add(scrubbed);
    parts.push(html.slice(at, token.start), scrubbed);
    at = token.end;
  }
  if (!at) return { html, sheets };
  parts.push(html.slice(at));
  return { html: parts.join(''), sheets };
}
