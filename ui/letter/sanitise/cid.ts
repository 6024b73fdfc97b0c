// Pictures that travel inside the message ("cid:" references) put in place after
// cleaning. Only well-formed picture data URLs are inserted, escaped; a reference
// without one becomes "data-cid", so the web view never asks for "cid:".
import { escapeAttribute, safeImageDataUrl } from './urls';

export function hasCidRefs(html: string | undefined | null): boolean {
  return !!html && /cid:/i.test(html);
}

/** A content id as messages write it: trimmed, without one pair of angle brackets. */
export function bareContentId(id: string): string {
  return id.trim().replace(/^</, '').replace(/>$/, '');
}

function percentDecoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// The cleaner writes values escaped: "&amp;", "&quot;", "&lt;", "&gt;", "&nbsp;".
function unescapeAttribute(text: string): string {
  return text.replace(/&(amp|quot|lt|gt|nbsp);/g, (_, name: string) => ({ amp: '&', quot: '"', lt: '<', gt: '>', nbsp: '\u00a0' })[name as 'amp']);
}

const cidAttribute = /\s(src|background)="cid:([^"]*)"/gi;

export function resolveCidRefs(html: string, dataByCid: ReadonlyMap<string, string>): string {
  if (!hasCidRefs(html)) return html;
  return html.replace(cidAttribute, (_, name: string, written: string) => {
    const id = unescapeAttribute(written);
    const data = safeImageDataUrl(dataByCid.get(bareContentId(percentDecoded(id))) ?? dataByCid.get(bareContentId(id)));
    if (data) return ` ${name.toLowerCase()}="${escapeAttribute(data)}"`;
    return ` data-cid="${escapeAttribute(bareContentId(id))}"`;
  });
}
