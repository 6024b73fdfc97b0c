// The text model of mail written here: paragraphs separated by blank lines,
// pictures standing in them as "[cid:id]" tokens, and the HTML made from it.
import type { Draft, InlinePart, Quote } from '../model/types';

export function splitParagraphs(text: string): string[] {
  return text.split('\n\n');
}

export function joinParagraphs(paragraphs: readonly string[]): string {
  return paragraphs.join('\n\n');
}

export type BodyPiece = { kind: 'text'; text: string } | { kind: 'image'; id: string };

export function splitCidTokens(paragraph: string): BodyPiece[] {
  const pieces: BodyPiece[] = [];
  const token = /\[cid:([^\]]*)\]/g;
  let last = 0;
  for (let match = token.exec(paragraph); match; match = token.exec(paragraph)) {
    if (match.index > last) pieces.push({ kind: 'text', text: paragraph.slice(last, match.index) });
    pieces.push({ kind: 'image', id: match[1] });
    last = match.index + match[0].length;
  }
  if (last < paragraph.length) pieces.push({ kind: 'text', text: paragraph.slice(last) });
  return pieces;
}

function textOnly(paragraph: string): string {
  return splitCidTokens(paragraph)
    .map((piece) => (piece.kind === 'text' ? piece.text : ''))
    .join('');
}

export function firstTextParagraph(body: string): string {
  for (const paragraph of splitParagraphs(body)) {
    const text = textOnly(paragraph).trim();
    if (text) return text;
  }
  return '';
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

const MARKUP = /<(?:[a-z][a-z0-9-]*|!--|!doctype)[\s/>]/i;

/**
 * A message's HTML body, when it is markup. A letter sent as plain text carries its text in the
 * HTML body too (the one part fills both lists); drawn as HTML it would lose its line breaks.
 */
export function htmlBody(html: string | null | undefined): string | undefined {
  return html && html.trim() && MARKUP.test(html) ? html : undefined;
}

export function bodyHtml(body: string, inline: readonly InlinePart[]): string {
  const parts = new Map(inline.map((part) => [part.id, part]));
  const paragraphs: string[] = [];
  for (const paragraph of splitParagraphs(body)) {
    const html = splitCidTokens(paragraph)
      .map((piece) => {
        if (piece.kind === 'text') return escapeHtml(piece.text).replace(/\n/g, '<br>');
        const part = parts.get(piece.id);
        if (!part) return '';
        const width = part.width && part.width > 0 && part.width <= 100 ? part.width : 100;
        return `<img src="cid:${piece.id}" alt="${escapeHtml(part.name)}" style="max-width:${width}%;height:auto">`;
      })
      .join('');
    if (html.trim()) paragraphs.push(`<p>${html}</p>`);
  }
  return paragraphs.join('\n');
}

export function quoteHtml(quote: Quote, language: string): string {
  const wrote = language === 'es' ? 'escribió' : 'wrote';
  const inner = quote.html && quote.html.trim() ? quote.html : `<div style="white-space:pre-wrap">${escapeHtml(quote.text)}</div>`;
  return (
    '<blockquote style="margin:16px 0 0;padding:0 0 0 12px;border-left:2px solid #c9c3b4;color:#5d564a">' +
    `<p style="margin:0 0 8px;font-size:12px;color:#8a8377">${escapeHtml(quote.from)} — ${escapeHtml(quote.at)} — ${wrote}:</p>` +
    `${inner}</blockquote>`
  );
}

export function quoteText(quote: Quote): string {
  return `— ${quote.from}, ${quote.at}:\n${quote.text}`;
}

/** The HTML of a draft, or nothing when it would be empty. */
export function htmlPart(language: string, draft: Pick<Draft, 'body' | 'inline' | 'quote'>): { html: string } | undefined {
  const html = (bodyHtml(draft.body, draft.inline ?? []) + (draft.quote ? quoteHtml(draft.quote, language) : '')).trim();
  return html ? { html } : undefined;
}
