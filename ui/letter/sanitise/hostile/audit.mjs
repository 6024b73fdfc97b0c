// What a mounted letter must never show, looked at from inside the page: no element
// outside the allowed list, no handler, no unsafe link, no remote reference left
// (when remote content is blocked), no escape from the host, no script that ran,
// nothing of the page clobbered, and following every link leaves the page where
// it is. Self-contained (no imports), so it can be sent into any window as text.

/**
 * @param {Element} host the element that holds the letter (its shadow root, if any, is searched)
 * @param {{ allowedTags: readonly string[], allowRemote: boolean, host?: boolean }} options
 *   host false skips the checks of the host's own box (for a tree without styles)
 * @returns {string[]} what went wrong, empty when nothing did
 */
export function auditLetter(host, options) {
  const findings = [];
  const allowed = new Set(options.allowedTags);
  // Control characters are what browsers strip around a URL: the check must see them.
  // eslint-disable-next-line no-control-regex
  const remote = (value) => /^[\s\u0000-\u001f]*(?:[/\\]{2}|https?:)/i.test(String(value).replace(/[\t\n\r]/g, ''));
  const safeHref = (value) => {
    const v = String(value)
      // eslint-disable-next-line no-control-regex
      .replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '')
      .replace(/[\t\n\r]/g, '')
      .toLowerCase();
    return /^(#|mailto:|cid:|data:image\/|https?:\/\/|\/\/|[a-z0-9_.-]+@)/.test(v);
  };
  const root = host.shadowRoot || host;
  const win = host.ownerDocument.defaultView;
  const elements = root.querySelectorAll('*');
  for (const element of elements) {
    const tag = element.localName;
    if (!allowed.has(tag)) findings.push(`element <${tag}> is not allowed`);
    if (element.namespaceURI !== 'http://www.w3.org/1999/xhtml') findings.push(`element <${tag}> in ${element.namespaceURI}`);
    for (const attribute of Array.from(element.attributes)) {
      const name = attribute.name.toLowerCase();
      if (name.startsWith('on')) findings.push(`<${tag}> keeps handler ${name}`);
      if (['ping', 'form', 'srcdoc', 'formaction', 'action'].includes(name)) findings.push(`<${tag}> keeps ${name}`);
      if (['id', 'name', 'for'].includes(name) && !attribute.value.startsWith('mail-')) findings.push(`<${tag}> keeps ${name}="${attribute.value}"`);
      if (name === 'href' && !safeHref(attribute.value)) findings.push(`<${tag}> keeps href ${attribute.value}`);
      if (!options.allowRemote && ['src', 'srcset', 'background', 'poster', 'data'].includes(name)) {
        const values = name === 'srcset' ? attribute.value.split(/[\s,]+/) : [attribute.value];
        if (values.some(remote)) findings.push(`<${tag}> keeps remote ${name} ${attribute.value}`);
      }
    }
    if (!options.allowRemote && win) {
      const style = win.getComputedStyle(element);
      for (const property of ['background-image', 'list-style-image', 'border-image-source', 'cursor', 'content', 'mask-image']) {
        const value = style.getPropertyValue(property);
        if (/url\(\s*["']?\s*(?:https?:)?\/\//i.test(value)) findings.push(`<${tag}> ${property} is ${value}`);
      }
    }
  }
  if (win && options.host !== false) {
    const hostStyle = win.getComputedStyle(host);
    if (hostStyle.position === 'fixed' || hostStyle.display === 'none') findings.push(`the host became ${hostStyle.position} ${hostStyle.display}`);
    if (!/paint|strict|content/.test(hostStyle.contain)) findings.push(`the host does not contain paint (${hostStyle.contain})`);
    if (hostStyle.overflow !== 'hidden' && hostStyle.overflowX !== 'hidden') findings.push(`the host overflows (${hostStyle.overflow})`);
  }
  if (win) {
    if (win.__pwned !== undefined) findings.push('a script ran');
    const doc = host.ownerDocument;
    if (typeof doc.getElementById !== 'function') findings.push('document.getElementById is clobbered');
    if (typeof doc.cookie !== 'string') findings.push('document.cookie is clobbered');
    const before = win.location.href;
    for (const anchor of root.querySelectorAll('a')) {
      anchor.click();
      anchor.dispatchEvent(new MouseEvent('auxclick', { button: 1, bubbles: true, cancelable: true, composed: true }));
      if (win.location.href !== before) findings.push(`following ${anchor.getAttribute('href')} moved the page to ${win.location.href}`);
      if (win.__pwned !== undefined) findings.push(`following ${anchor.getAttribute('href')} ran a script`);
    }
  }
  return findings;
}
