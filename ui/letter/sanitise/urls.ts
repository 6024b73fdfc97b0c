// Judging addresses found in mail: remote or local, a link we may follow, the
// address of a mailto link, a picture's data URL. Values are judged the way the
// browser's URL parser reads them: outer spaces and controls trimmed, tabs and
// line breaks inside dropped.

/** The value as the URL parser reads it. */
export function urlAsParsed(value: string): string {
  // eslint-disable-next-line no-control-regex
  return value.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
}

/** A value the web view would fetch from another server: http(s) or scheme-relative. */
export function isRemoteUrl(value: string | undefined | null): boolean {
  if (!value) return false;
  const v = urlAsParsed(value);
  // "\\host" and "/\host" are read as "//host" against a web base.
  return /^[/\\]{2}/.test(v) || /^https?:/i.test(v);
}

/** Links kept in a letter: fragments, mail, cid, pictures, the web and bare addresses. */
export function isSafeHref(value: string): boolean {
  const v = urlAsParsed(value).toLowerCase();
  return (
    v.startsWith('#') ||
    v.startsWith('mailto:') ||
    v.startsWith('cid:') ||
    v.startsWith('data:image/') ||
    v.startsWith('http://') ||
    v.startsWith('https://') ||
    v.startsWith('//') ||
    /^[a-z0-9_.-]+@/.test(v)
  );
}

/** The address of a mailto link, percent-decoded; malformed escapes leave it as written. */
export function mailtoAddress(href: string): string {
  const rest = urlAsParsed(href).replace(/^mailto:/i, '');
  const address = rest.split('?')[0] ?? '';
  try {
    return decodeURIComponent(address).trim();
  } catch {
    return address.trim();
  }
}

export type LinkTarget = { kind: 'mail'; address: string } | { kind: 'web'; url: string } | { kind: 'none' };

/** What following a letter's link does: compose to an address, the system browser, or nothing. */
export function linkTarget(href: string | null | undefined): LinkTarget {
  if (!href) return { kind: 'none' };
  const v = urlAsParsed(href);
  if (/^mailto:/i.test(v)) {
    const address = mailtoAddress(v);
    return address ? { kind: 'mail', address } : { kind: 'none' };
  }
  if (!/^https?:/i.test(v)) return { kind: 'none' };
  try {
    const url = new URL(v);
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return { kind: 'none' };
    return { kind: 'web', url: url.href };
  } catch {
    return { kind: 'none' };
  }
}

const imageDataUrl = /^data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/]*={0,2}$/i;

/** A picture's data URL in the one shape put into a letter, or null. */
export function safeImageDataUrl(value: string | null | undefined): string | null {
  if (!value) return null;
  const compact = value.replace(/\s+/g, '');
  return imageDataUrl.test(compact) ? compact : null;
}

/** An attribute value escaped for a double-quoted attribute. */
export function escapeAttribute(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}
