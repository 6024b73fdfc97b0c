// The distinct web links written in texts, as url, host and path: the letter's link cards and
// the envelope's strip both list them, each with its own rule for where a link starts.

export interface WebLink {
  url: string;
  /** Without a leading "www.". */
  host: string;
  /** Empty for a bare "/", else without its trailing slash. */
  path: string;
}

export const MAX_WEB_LINKS = 6;
const TRAILING = /[.,;:!?)\]]+$/;

/** `pattern` must be global; each run it finds, trailing punctuation cut, is one candidate. */
export function webLinks(texts: readonly string[], pattern: RegExp): WebLink[] {
  const seen = new Set<string>();
  const links: WebLink[] = [];
  for (const text of texts) {
    for (const match of text.matchAll(pattern)) {
      const url = match[0].replace(TRAILING, '');
      if (seen.has(url)) continue;
      let parsed: URL;
      try {
        parsed = new URL(url);
      } catch {
        continue;
      }
      if (!parsed.hostname) continue;
      seen.add(url);
      const path = parsed.pathname === '/' ? '' : parsed.pathname.replace(/\/$/, '');
      links.push({ url, host: parsed.hostname.replace(/^www\./, ''), path });
      if (links.length >= MAX_WEB_LINKS) return links;
    }
  }
  return links;
}
