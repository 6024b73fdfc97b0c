// A single-pass reader of HTML tags, close to the browser's tokenizer: comments and
// the text of raw-text elements hold no tags, quoted values run to their own quote,
// character references in values are decoded, a repeated attribute keeps its first
// value. Used where the page has no parser (counting as mail arrives) and before
// parsing (the nesting cap); never to decide what is safe to show.
import { decodeAttributeValue } from './entities';

export interface StartTag {
  kind: 'start';
  name: string;
  attributes: Map<string, string>;
  start: number;
  end: number;
}
export interface EndTag {
  kind: 'end';
  name: string;
  start: number;
  end: number;
}
export interface RawText {
  kind: 'raw';
  name: string;
  text: string;
  /** Where the text starts and ends in the HTML. */
  start: number;
  end: number;
}
export type HtmlToken = StartTag | EndTag | RawText;

const rawTextElements = new Set(['style', 'script', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript', 'textarea', 'title']);

const isSpace = (c: number) => c === 32 || c === 9 || c === 10 || c === 12 || c === 13;
const isLetter = (c: number) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);

export function* scanHtml(html: string): Generator<HtmlToken> {
  const n = html.length;
  let i = 0;
  while (i < n) {
    const lt = html.indexOf('<', i);
    if (lt < 0) return;
    i = lt + 1;
    const c = html.charCodeAt(i);
    if (c === 33) {
      // <!-- comment -->, or a doctype / bogus comment up to ">"
      if (html.startsWith('!--', i)) {
        if (html.startsWith('>', i + 3) || html.startsWith('->', i + 3)) {
          i = html.indexOf('>', i) + 1;
          continue;
        }
        const close = html.indexOf('--', i + 3);
        let end = -1;
        for (let k = close; k >= 0; k = html.indexOf('--', k + 1)) {
          if (html.startsWith('>', k + 2) || html.startsWith('!>', k + 2)) {
            end = html.indexOf('>', k + 2) + 1;
            break;
          }
        }
        if (end < 0) return;
        i = end;
        continue;
      }
      const close = html.indexOf('>', i);
      if (close < 0) return;
      i = close + 1;
      continue;
    }
    if (c === 63) {
      const close = html.indexOf('>', i);
      if (close < 0) return;
      i = close + 1;
      continue;
    }
    const closing = c === 47;
    if (closing) i++;
    if (!isLetter(html.charCodeAt(i))) {
      if (closing) {
        // "</>" is nothing, "</ other" a bogus comment
        const close = html.indexOf('>', i);
        if (close < 0) return;
        i = close + 1;
      }
      continue;
    }
    let j = i;
    while (j < n && !isSpace(html.charCodeAt(j)) && html[j] !== '/' && html[j] !== '>') j++;
    const name = html.slice(i, j).toLowerCase();
    i = j;
    const attributes = new Map<string, string>();
    let ended = false;
    while (i < n) {
      let ch = html.charCodeAt(i);
      if (isSpace(ch) || ch === 47) {
        i++;
        continue;
      }
      if (ch === 62) {
        i++;
        ended = true;
        break;
      }
      let k = i + 1;
      while (k < n) {
        ch = html.charCodeAt(k);
        if (isSpace(ch) || ch === 47 || ch === 62 || ch === 61) break;
        k++;
      }
      const attr = html.slice(i, k).toLowerCase();
      i = k;
      while (i < n && isSpace(html.charCodeAt(i))) i++;
      let value = '';
      if (html[i] === '=') {
        i++;
        while (i < n && isSpace(html.charCodeAt(i))) i++;
        const q = html[i];
        if (q === '"' || q === "'") {
          const close = html.indexOf(q, i + 1);
          if (close < 0) return; // the browser drops a tag cut off by the end
          value = html.slice(i + 1, close);
          i = close + 1;
        } else {
          k = i;
          while (k < n && !isSpace(html.charCodeAt(k)) && html[k] !== '>') k++;
          value = html.slice(i, k);
          i = k;
        }
      }
      if (!attributes.has(attr)) attributes.set(attr, decodeAttributeValue(value));
    }
    if (!ended) return;
    if (closing) {
      yield { kind: 'end', name, start: lt, end: i };
      continue;
    }
    yield { kind: 'start', name, attributes, start: lt, end: i };
    if (name === 'plaintext') return;
    if (rawTextElements.has(name)) {
      const closer = new RegExp(`</${name}[\\s/>]`, 'ig');
      closer.lastIndex = i;
      const found = closer.exec(html);
      const stop = found ? found.index : n;
      yield { kind: 'raw', name, text: html.slice(i, stop), start: i, end: stop };
      i = stop;
    }
  }
}
