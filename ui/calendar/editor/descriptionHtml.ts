// The editor's rich text starts from text that may come from an .ics file or a mail: plain text is
// escaped, stored HTML is cleaned, so nothing in it runs or reaches another server.
import { sanitizeHtml } from '../../letter/sanitise/sanitizeHtml';
import type { InlinePart } from '../../model/types';
import { textHtml } from './descriptionParts';

export function editorHtmlOf(description: string, descriptionHtml: string, pictures: readonly InlinePart[] = []): string {
  if (descriptionHtml.trim()) return sanitizeHtml(descriptionHtml, { allowRemote: false });
  return textHtml(description, pictures);
}
