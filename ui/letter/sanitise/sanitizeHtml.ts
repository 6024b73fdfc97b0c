// The one cleaner of mail HTML: the browser's inert parser reads it, DOMPurify
// keeps the allowed elements and attributes, our hooks apply the letter's own
// rules (remote references, links, styles, names), and the tree is written back
// as text with every value escaped.
import createDOMPurify, { type DOMPurify, type UponSanitizeAttributeHookEvent } from 'dompurify';
import { allowedTags, droppedWhole } from './allowedTags';
import { scrubCss } from './css';
import { capNesting } from './nesting';
import { srcsetUrls } from './srcset';
import { scrubStyleSheets } from './styleSheets';
import { isRemoteUrl, isSafeHref } from './urls';

export interface SanitizeOptions {
  allowRemote: boolean;
}

/** Ids and names in a letter carry this prefix, so they never name anything of the page. */
export const idPrefix = 'mail-';

const prefixed = new Set(['id', 'name', 'for']);
const dropped = new Set(['form', 'ping', 'formaction', 'action', 'srcdoc', 'is', 'xmlns']);
const remoteCarriers = ['src', 'background', 'poster', 'data'];

// Attributes outside DOMPurify's own list that mail uses and that load or run nothing.
const plainAttribute = /^[a-z][a-z0-9-]*$/;
function extraAttribute(name: string): boolean {
  return plainAttribute.test(name) && !name.startsWith('on') && !dropped.has(name);
}

function judgeAttribute(allowRemote: boolean, event: UponSanitizeAttributeHookEvent): void {
  const name = event.attrName;
  if (name.startsWith('on') || dropped.has(name)) {
    event.keepAttr = false;
  } else if (prefixed.has(name)) {
    event.attrValue = event.attrValue ? idPrefix + event.attrValue : event.attrValue;
  } else if (name === 'style') {
    event.attrValue = scrubCss(event.attrValue, { allowRemote });
  } else if (name === 'href') {
    if (!isSafeHref(event.attrValue)) event.keepAttr = false;
  }
}

// Remote values move to "data-blocked-…", where the web view never fetches them.
function blockRemote(element: Element): void {
  const srcset = element.getAttribute('srcset');
  if (srcset !== null && srcsetUrls(srcset).some(isRemoteUrl)) {
    element.setAttribute('data-blocked-srcset', srcset);
    element.removeAttribute('srcset');
  }
  for (const name of remoteCarriers) {
    const value = element.getAttribute(name);
    if (value !== null && isRemoteUrl(value)) {
      element.setAttribute(`data-blocked-${name}`, value);
      element.removeAttribute(name);
    }
  }
}

// The sheets scrubbed in the text of the letter being cleaned.
let scrubbedSheets: ReadonlySet<string> = new Set();

function makeCleaner(allowRemote: boolean): DOMPurify {
  const purify = createDOMPurify(window);
  purify.addHook('uponSanitizeElement', (node, data) => {
    // The sheet is scrubbed before DOMPurify judges its text: what remains holds no "<".
    const text = data.tagName === 'style' ? node.textContent : null;
    if (text && !scrubbedSheets.has(text)) {
      const scrubbed = scrubCss(text, { allowRemote, idPrefix });
      if (scrubbed !== text) node.textContent = scrubbed;
    }
  });
  purify.addHook('uponSanitizeAttribute', (_node, event) => judgeAttribute(allowRemote, event));
  if (!allowRemote) purify.addHook('afterSanitizeAttributes', (node) => blockRemote(node as Element));
  return purify;
}

const cleaners = new Map<boolean, DOMPurify>();

const config = {
  ALLOWED_TAGS: [...allowedTags],
  ADD_ATTR: extraAttribute,
  FORBID_CONTENTS: [...droppedWhole],
  FORCE_BODY: true,
  ALLOW_DATA_ATTR: true,
};

/** The letter's HTML, cleaned; with `allowRemote` false nothing in it reaches another server. */
export function sanitizeHtml(html: string, { allowRemote }: SanitizeOptions): string {
  if (!html) return '';
  let cleaner = cleaners.get(allowRemote);
  if (!cleaner) {
    cleaner = makeCleaner(allowRemote);
    cleaners.set(allowRemote, cleaner);
  }
  const { html: scrubbed, sheets } = scrubStyleSheets(capNesting(html), { allowRemote, idPrefix });
  scrubbedSheets = sheets;
  try {
    return cleaner.sanitize(scrubbed, config);
  } finally {
    scrubbedSheets = new Set();
  }
}
