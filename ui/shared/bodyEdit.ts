// Editing the body one paragraph at a time, and the pictures that stand in it as tokens.
import type { InlinePart } from '../model/types';
import { joinParagraphs, splitParagraphs } from './body';

export interface Caret {
  index: number;
  offset: number;
}

export interface BodyEdit {
  body: string;
  caret: Caret;
}

const clamp = (n: number, low: number, high: number) => Math.min(high, Math.max(low, n));
export const imageToken = (id: string) => `[cid:${id}]`;

/** One paragraph replaced by what was typed; a blank line typed inside splits it. */
export function editParagraph(body: string, index: number, text: string, offset: number): BodyEdit | null {
  const paragraphs = splitParagraphs(body);
  if (index < 0 || index >= paragraphs.length) return null;
  if (!text.includes('\n\n')) {
    paragraphs[index] = text;
    return { body: joinParagraphs(paragraphs), caret: { index, offset: clamp(offset, 0, text.length) } };
  }
  const pieces = text.split('\n\n');
  paragraphs.splice(index, 1, ...pieces);
  let left = clamp(offset, 0, text.length);
  let at = 0;
  while (at < pieces.length - 1 && left > pieces[at].length) {
    left -= pieces[at].length + 2;
    at++;
  }
  return { body: joinParagraphs(paragraphs), caret: { index: index + at, offset: clamp(left, 0, pieces[at].length) } };
}

export function insertImageAt(body: string, caret: Caret, id: string): BodyEdit {
  const paragraphs = splitParagraphs(body);
  const index = clamp(caret.index, 0, paragraphs.length - 1);
  const paragraph = paragraphs[index];
  const offset = clamp(caret.offset, 0, paragraph.length);
  const before = paragraph.slice(0, offset);
  const after = paragraph.slice(offset);
  const middle: string[] = [];
  if (before !== '') middle.push(before);
  middle.push(imageToken(id));
  const last = index === paragraphs.length - 1;
  if (after !== '' || last) middle.push(after);
  const next = [...paragraphs.slice(0, index), ...middle, ...paragraphs.slice(index + 1)];
  const tokenAt = index + (before !== '' ? 1 : 0);
  return { body: joinParagraphs(next), caret: { index: tokenAt + 1, offset: 0 } };
}

export function removeImage(body: string, id: string): BodyEdit | null {
  const paragraphs = splitParagraphs(body);
  const at = paragraphs.findIndex((p) => p.trim() === imageToken(id));
  if (at < 0) return null;
  paragraphs.splice(at, 1);
  if (paragraphs.length === 0) paragraphs.push('');
  return { body: joinParagraphs(paragraphs), caret: { index: Math.min(at, paragraphs.length - 1), offset: 0 } };
}

/** The pictures whose token is still somewhere in the body, in their order; the same list when all are. */
export function usedInline(body: string, inline: readonly InlinePart[]): InlinePart[] {
  const kept = inline.filter((part) => body.includes(imageToken(part.id)));
  return kept.length === inline.length ? (inline as InlinePart[]) : kept;
}

export function nextInlineId(inline: readonly InlinePart[]): string {
  let highest = 0;
  for (const part of inline) {
    const n = /^img-(\d+)$/.exec(part.id);
    if (n) highest = Math.max(highest, Number(n[1]));
  }
  return `img-${highest + 1}`;
}

export const imageWidths = [25, 50, 75, 100] as const;
export type ImageWidth = (typeof imageWidths)[number];

export function imageWidth(part: Pick<InlinePart, 'width'>): ImageWidth {
  return imageWidths.includes(part.width as ImageWidth) ? (part.width as ImageWidth) : 100;
}

export function withImageWidth(inline: readonly InlinePart[], id: string, width: ImageWidth): InlinePart[] {
  return inline.map((part) => (part.id === id ? { ...part, width } : part));
}

/** One step smaller (-1) or bigger (+1) through 25, 50, 75 and 100. */
export function steppedWidth(part: Pick<InlinePart, 'width'>, step: -1 | 1): ImageWidth {
  const at = imageWidths.indexOf(imageWidth(part));
  return imageWidths[clamp(at + step, 0, imageWidths.length - 1)];
}
