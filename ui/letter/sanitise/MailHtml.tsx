import { useLayoutEffect, useRef } from 'react';
import { takeOverLinks, type LinkHandlers } from './letterLinks';
import './mailHtml.css';

// Mail styles live in the shadow root and cannot reach the page; the host clips
// and contains whatever they position, so a letter cannot cover the app. Our own
// defaults weigh nothing (:where), so the letter's styles win over them.
const baseStyle = `<style>
:host { display: block; contain: paint; overflow: hidden; }
:where(.mail-html) { overflow-wrap: anywhere; color: var(--paper-ink, inherit); font: inherit; line-height: 1.5; }
:where(.mail-html img) { max-width: 100%; height: auto; }
:where(.mail-html a) { color: var(--airmail, #1d4ed8); cursor: pointer; }
</style>`;

// Inline, so no page style can undo it.
const hostStyle = { contain: 'paint', overflow: 'hidden' } as const;

export interface MailHtmlProps extends LinkHandlers {
  /** HTML already cleaned by `sanitizeHtml` (and its cid pictures put in place). */
  html: string;
  className?: string;
}

/** A cleaned letter drawn inside a shadow root; its links go to the opener or compose. */
export function MailHtml({ html, className, openWeb, openMail }: MailHtmlProps) {
  const host = useRef<HTMLDivElement>(null);
  const handlers = useRef<LinkHandlers>({ openWeb, openMail });
  handlers.current = { openWeb, openMail };

  useLayoutEffect(() => {
    const element = host.current;
    if (!element) return;
    const root = element.shadowRoot ?? element.attachShadow({ mode: 'open' });
    return takeOverLinks(root, {
      openWeb: (url) => handlers.current.openWeb(url),
      openMail: (address) => handlers.current.openMail(address),
    });
  }, []);

  useLayoutEffect(() => {
    const root = host.current?.shadowRoot;
    if (root) root.innerHTML = `${baseStyle}<div class="mail-html" part="body">${html}</div>`;
  }, [html]);

  return <div ref={host} className={className ? `mail-html-host ${className}` : 'mail-html-host'} style={hostStyle} data-mail-html="" />;
}
