// The editor's rich text starts from text that may come from an .ics file or a mail: plain text is
// escaped, stored HTML is cleaned, so nothing in it runs or reaches another server.
import { sanitizeHtml } from '../../letter/sanitise/sanitizeHtml';
import { escapeHtml } from '../../shared/body';

export function editorHtmlOf(description: string, descriptionHtml: string): string {
  if (descriptionHtml.trim()) return sanitizeHtml(descriptionHtml, { allowRemote: false });
  return escapeHtml(description).replace(/\r?\n/g, '<br>');
}
