// Mail styles: the remote addresses they name, and the scrubbed text that is put
// into a letter. Judged on tokens, with escapes decoded, so no spelling of
// "@import", "url(", "image-set(" or ":host" slips past.
import { tokenizeCss, type CssToken } from './cssTokens';
import { isRemoteUrl } from './urls';

// Functions whose strings are addresses the browser fetches.
const imageFunctions = new Set(['url', 'src', 'image', 'image-set', '-webkit-image-set', 'cross-fade', '-webkit-cross-fade']);
const isImageFunction = (t: CssToken) => t.type === 'function' && imageFunctions.has(t.value.toLowerCase());
const isImport = (t: CssToken) => t.type === 'at-keyword' && t.value.toLowerCase() === 'import';
const isHostName = (value: string) => {
  const v = value.toLowerCase();
  return v === 'host' || v === 'host-context';
};

/** For each opening token ("(", "[", "{" or a function), the index of the token that closes it. */
function closers(tokens: CssToken[]): Int32Array {
  const close = new Int32Array(tokens.length).fill(tokens.length - 1);
  const stack: number[] = [];
  const opens: Partial<Record<string, string>> = { function: ')', '(': ')', '[': ']', '{': '}' };
  for (let k = 0; k < tokens.length; k++) {
    const type = tokens[k].type;
    if (opens[type]) stack.push(k);
    else if (type === ')' || type === ']' || type === '}') {
      // a closer ends only the block it mirrors; any other is a plain token
      const top = stack[stack.length - 1];
      if (top !== undefined && opens[tokens[top].type] === type) close[stack.pop()!] = k;
    }
  }
  return close;
}

/** The last token of the "@import" rule at k: its ";", its block, or what comes before the enclosing "}". */
function importEnd(tokens: CssToken[], close: Int32Array, k: number): number {
  for (let j = k + 1; j < tokens.length; j++) {
    const type = tokens[j].type;
    if (type === 'semicolon') return j;
    if (type === '{') return close[j];
    if (type === '}') return j - 1;
    if (type === 'function' || type === '(' || type === '[') j = close[j];
  }
  return tokens.length - 1;
}

interface Reference {
  token: number;
  url: string;
}

/** Every address the styles would fetch, in order: url tokens, strings of image functions, imports. */
function references(tokens: CssToken[], close: Int32Array): Reference[] {
  const out: Reference[] = [];
  let imageUntil = -1;
  for (let k = 0; k < tokens.length; k++) {
    const t = tokens[k];
    if (t.type === 'url') out.push({ token: k, url: t.value.trim() });
    else if (t.type === 'string' && k <= imageUntil) out.push({ token: k, url: t.value.trim() });
    else if (isImageFunction(t) && close[k] > imageUntil) imageUntil = close[k];
    else if (isImport(t)) {
      let next = k + 1;
      while (next < tokens.length && (tokens[next].type === 'ws' || tokens[next].type === 'comment')) next++;
      if (tokens[next]?.type === 'string') out.push({ token: next, url: tokens[next].value.trim() });
    }
  }
  return out;
}

// Text without these names no address and no :host; most inline styles are such text.
const mayMatter = /[\\<@]|url|image|src|fade|host|\/\*|-->|\/\/|https?:/i;

/** The addresses a CSS text names, in order. */
export function cssUrls(css: string): string[] {
  if (!mayMatter.test(css)) return [];
  const tokens = tokenizeCss(css);
  return references(tokens, closers(tokens)).map((r) => r.url);
}

export interface ScrubOptions {
  allowRemote: boolean;
  /** Prefix for id selectors, matching the prefixed ids of the letter's elements. */
  idPrefix?: string;
}

// Raw token text made safe inside a <style> element: no "<" survives, so no
// "</style" can close the element when the letter is parsed again.
function withoutMarkup(raw: string): string {
  if (!raw.includes('<')) return raw;
  return raw.replace(/\\</g, '\\3c ').replace(/</g, '\\3c ');
}

/**
 * The CSS text to put into a letter. Always: ":host" and ":host-context" match
 * nothing (mail must not style the element that holds it), comments and "<" go.
 * Without remote content: "@import" rules are dropped, a url, or an image
 * function naming a remote address, becomes "none", and any other string naming
 * one becomes "".
 */
export function scrubCss(css: string, { allowRemote, idPrefix }: ScrubOptions): string {
  if (!css || (!mayMatter.test(css) && !(idPrefix && css.includes('#')))) return css;
  const tokens = tokenizeCss(css);
  const close = closers(tokens);
  const remoteAt = new Int32Array(tokens.length + 1);
  if (!allowRemote) {
    for (const ref of references(tokens, close)) if (isRemoteUrl(ref.url)) remoteAt[ref.token + 1] = 1;
    for (let k = 0; k < tokens.length; k++) remoteAt[k + 1] += remoteAt[k];
  }
  const remoteWithin = (from: number, to: number) => remoteAt[to + 1] - remoteAt[from] > 0;

  const out: string[] = [];
  let pendingIds: number[] = [];
  let preludeStart = 0;
  for (let k = 0; k < tokens.length; k++) {
    const t = tokens[k];
    const raw = css.slice(t.start, t.end);
    if (t.type === 'colon') {
      const next = tokens[k + 1];
      if (next && (next.type === 'ident' || next.type === 'function') && isHostName(next.value)) {
        out.push(':not(*)');
        k = next.type === 'function' ? close[k + 1] : k + 1;
        continue;
      }
    }
    if (!allowRemote && isImport(t)) {
      k = importEnd(tokens, close, k);
      out.push(' ');
      continue;
    }
    if (!allowRemote && (t.type === 'url' || isImageFunction(t))) {
      const end = t.type === 'url' ? k : close[k];
      if (remoteWithin(k, end)) {
        out.push('none');
        k = end;
        continue;
      }
    }
    switch (t.type) {
      case 'string':
        // A remote address in any other string may still reach an image function through
        // var() (a custom property), attr() or the like: it goes too.
        out.push(!allowRemote && isRemoteUrl(t.value) ? '""' : withoutMarkup(raw));
        break;
      case 'comment':
        out.push(' ');
        break;
      case 'cdo':
      case 'cdc':
        out.push(' ');
        break;
      case 'hash':
        if (idPrefix && t.id) pendingIds.push(out.length);
        out.push(raw);
        break;
      case '{':
        // the tokens since the last boundary were a selector when they do not open an at-rule
        if (idPrefix && !tokens.slice(preludeStart, k).some((p) => p.type === 'at-keyword')) {
          for (const at of pendingIds) out[at] = `#${idPrefix}${out[at].slice(1)}`;
        }
        pendingIds = [];
        preludeStart = k + 1;
        out.push(raw);
        break;
      case '}':
      case 'semicolon':
        pendingIds = [];
        preludeStart = k + 1;
        out.push(raw);
        break;
      default:
        out.push(withoutMarkup(raw));
    }
  }
  return out.join('');
}
