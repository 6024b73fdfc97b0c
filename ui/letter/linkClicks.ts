// What a click on a link inside a letter's HTML does: compose to a mailto address, open a
// web address in the system's browser, or nothing. The page never navigates.

export type LinkAction = { kind: 'compose'; to: string } | { kind: 'browser'; url: string } | { kind: 'none' };

/** Percent-decoded when the escapes are sound, else the text as written. */
function decodeOrKeep(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

export function letterLinkAction(href: string | null | undefined): LinkAction {
  const value = (href ?? '').trim();
  if (/^mailto:/i.test(value)) {
    const rest = value.slice('mailto:'.length);
    const question = rest.indexOf('?');
    const to = decodeOrKeep(question < 0 ? rest : rest.slice(0, question)).trim();
    return to ? { kind: 'compose', to } : { kind: 'none' };
  }
  if (/^https?:\/\//i.test(value)) {
    try {
      const url = new URL(value);
      if (url.protocol === 'http:' || url.protocol === 'https:') return { kind: 'browser', url: url.href };
    } catch {
      return { kind: 'none' };
    }
  }
  return { kind: 'none' };
}
