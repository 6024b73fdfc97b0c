// Links inside a letter never navigate the window: a click (any button, with any
// key held), keyboard activation or a drop of a dragged link is taken over and
// handed to the system's opener, or to compose for a mailto address.
import { linkTarget, type LinkTarget } from './urls';

export interface LinkHandlers {
  /** A web address for the system's browser. */
  openWeb(url: string): void;
  /** A mailto link's address. */
  openMail(address: string): void;
}

function anchorOf(event: Event): HTMLAnchorElement | null {
  for (const node of event.composedPath()) {
    if (node instanceof Element && node.localName === 'a') return node as HTMLAnchorElement;
  }
  return null;
}

function follow(target: LinkTarget, handlers: LinkHandlers): void {
  if (target.kind === 'web') handlers.openWeb(target.url);
  else if (target.kind === 'mail') handlers.openMail(target.address);
}

const isEditable = (node: EventTarget | null) =>
  node instanceof HTMLElement && (node.isContentEditable || node.localName === 'input' || node.localName === 'textarea');

/**
 * Takes over the links under `root`. The drag of a letter's link is watched on
 * the whole window: dropped anywhere in it (but on a text field), it opens as a
 * click would instead of the web view loading it. Answers the undo.
 */
export function takeOverLinks(root: ShadowRoot | HTMLElement, handlers: LinkHandlers): () => void {
  const win = (root.ownerDocument ?? document).defaultView ?? window;
  let dragged: LinkTarget | null = null;

  const onClick = (event: Event) => {
    const anchor = anchorOf(event);
    if (!anchor) return;
    event.preventDefault();
    follow(linkTarget(anchor.getAttribute('href')), handlers);
  };
  // The middle button opens a new window by default; a press with it is the click.
  const onAuxClick = (event: Event) => {
    const anchor = anchorOf(event);
    if (!anchor) return;
    event.preventDefault();
    if ((event as MouseEvent).button === 1) follow(linkTarget(anchor.getAttribute('href')), handlers);
  };
  const onDragStart = (event: Event) => {
    const anchor = anchorOf(event);
    if (!anchor) return;
    dragged = linkTarget(anchor.getAttribute('href'));
  };
  const onDragEnd = () => {
    dragged = null;
  };
  const onDragOver = (event: Event) => {
    if (dragged && !isEditable(event.target)) event.preventDefault();
  };
  const onDrop = (event: Event) => {
    if (!dragged || isEditable(event.target)) return;
    event.preventDefault();
    event.stopPropagation();
    const target = dragged;
    dragged = null;
    follow(target, handlers);
  };

  root.addEventListener('click', onClick);
  root.addEventListener('auxclick', onAuxClick);
  root.addEventListener('dragstart', onDragStart);
  root.addEventListener('dragend', onDragEnd);
  win.addEventListener('dragover', onDragOver, true);
  win.addEventListener('drop', onDrop, true);
  return () => {
    root.removeEventListener('click', onClick);
    root.removeEventListener('auxclick', onAuxClick);
    root.removeEventListener('dragstart', onDragStart);
    root.removeEventListener('dragend', onDragEnd);
    win.removeEventListener('dragover', onDragOver, true);
    win.removeEventListener('drop', onDrop, true);
  };
}
