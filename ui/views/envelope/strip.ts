import { hueOf } from '../../theme/colors';
import { webLinks, type WebLink } from '../../shared/webLinks';
import type { AttachmentShape, EnvelopeSize, MessageShape } from '../shapes';

export interface MessageLink extends WebLink {
  hue: number;
}

export interface Strip<A extends AttachmentShape = AttachmentShape> {
  thumbs: A[];
  files: A[];
  links: MessageLink[];
  height: number;
}

// A run starts at a word boundary with http:// or https:// and stops at blanks, <, >, quotes or back-quotes.
const URL_RUN = /\bhttps?:\/\/[^\s<>"'`]+/gi;

/** The distinct web links of a message body and preview, at most six. */
export function messageLinks(message: Pick<MessageShape, 'body' | 'preview'>): MessageLink[] {
  return webLinks([...(message.body ?? []), message.preview ?? ''], URL_RUN).map((link) => ({ ...link, hue: hueOf(link.host) }));
}

/** What an envelope tile shows under the envelope: pictures, files and links (the message's, unless found already). */
export function stripLayout<A extends AttachmentShape>(
  message: Pick<MessageShape, 'body' | 'preview'> & { attachments: readonly A[] },
  size: EnvelopeSize,
  links: MessageLink[] = messageLinks(message),
): Strip<A> {
  const attachments = message.attachments;
  if (attachments.length === 0 && links.length === 0) return { thumbs: [], files: [], links: [], height: 0 };

  if (size === 'tall' || size === 'lg') {
    const thumbs = attachments.filter((a) => a.preview).slice(0, 3);
    if (thumbs.length > 0) {
      const files = attachments.filter((a) => !a.preview).slice(0, 3 - thumbs.length);
      const linkRoom = Math.max(0, 3 - thumbs.length - files.length);
      return { thumbs, files, links: links.slice(0, linkRoom), height: 72 };
    }
    return twoItems(attachments, links, [], 40);
  }
  const thumbs = size === 'wide' ? attachments.filter((a) => a.preview).slice(0, 1) : [];
  return twoItems(attachments, links, thumbs, size === 'wide' ? 40 : 30);
}

function twoItems<A extends AttachmentShape>(attachments: readonly A[], links: MessageLink[], thumbs: A[], height: number): Strip<A> {
  const files = attachments.filter((a) => !thumbs.includes(a)).slice(0, Math.max(0, 2 - thumbs.length));
  const shownLinks = links.slice(0, Math.max(0, 2 - thumbs.length - files.length));
  const empty = thumbs.length + files.length + shownLinks.length === 0;
  return { thumbs, files, links: shownLinks, height: empty ? 0 : height };
}

/** How far a strip tucks under its envelope. */
export function stripLip(height: number): number {
  return Math.round(height * 0.35) + 10;
}
