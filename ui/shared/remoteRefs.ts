// What an HTML text would fetch from the network if shown as it is; counted when a
// message enters the mailbox, so the reading view can say how much it held back.

export function isRemoteUrl(value: string | undefined | null): boolean {
  if (!value) return false;
  const v = value.trim();
  return v.startsWith('//') || /^https?:/i.test(v);
}

const attributePattern = /([A-Za-z_:][A-Za-z0-9_:.-]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>`]+))/g;

/** Attributes with a value, names in lower case; a repeated name keeps its first place and its last value. */
export function parseAttributes(text: string): Map<string, string> {
  const out = new Map<string, string>();
  for (const match of text.matchAll(attributePattern)) {
    out.set(match[1].toLowerCase(), match[2] ?? match[3] ?? match[4] ?? '');
  }
  return out;
}

export function srcsetUrls(value: string): string[] {
  return value
    .split(',')
    .map((candidate) => candidate.trim().split(/\s+/)[0] ?? '')
    .filter(Boolean);
}

const cssUrlPattern = /url\(\s*(['"]?)(.*?)\1\s*\)/gi;
const cssImportPattern = /@import\s*(?:url\(\s*(['"]?)(.*?)\1\s*\)|(['"])(.*?)\3)/gi;

export function cssUrls(css: string): string[] {
  const urls = [...css.matchAll(cssUrlPattern)].map((m) => m[2].trim());
  for (const m of css.matchAll(cssImportPattern)) urls.push((m[2] ?? m[4] ?? '').trim());
  return urls;
}

const tagPattern = /<([A-Za-z][A-Za-z0-9_:-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>/g;
const stylePattern = /<style\b[^>]*>([\s\S]*?)<\/style\s*>/gi;

function tagRefs(name: string, attributes: Map<string, string>): string[] {
  const refs: string[] = [];
  const add = (key: string) => {
    const value = attributes.get(key);
    if (value !== undefined) refs.push(value);
  };
  const addSrcset = () => {
    const value = attributes.get('srcset');
    if (value !== undefined) refs.push(...srcsetUrls(value));
  };
  add('background');
  switch (name) {
    case 'img':
      add('src');
      addSrcset();
      break;
    case 'source':
      addSrcset();
      add('src');
      break;
    case 'iframe':
    case 'frame':
    case 'script':
    case 'embed':
    case 'input':
      add('src');
      break;
    case 'link':
      add('href');
      break;
    case 'object':
      add('data');
      break;
    case 'video':
    case 'audio':
      add('src');
      add('poster');
      break;
  }
  const style = attributes.get('style');
  if (style !== undefined) refs.push(...cssUrls(style));
  return refs;
}

/** The remote addresses the HTML would request, in document order, duplicates kept. */
export function remoteRefs(html: string | undefined | null): string[] {
  if (!html) return [];
  const refs: string[] = [];
  for (const tag of html.matchAll(tagPattern)) refs.push(...tagRefs(tag[1].toLowerCase(), parseAttributes(tag[2])));
  for (const style of html.matchAll(stylePattern)) refs.push(...cssUrls(style[1]));
  return refs.filter(isRemoteUrl).map((url) => url.trim());
}

export function countTracking(html: string | undefined | null): number {
  return remoteRefs(html).length;
}
