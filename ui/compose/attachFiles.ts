// Files entering a draft: attachments (25 MB cap) and pictures placed in the text.
import type { DraftAttachment, InlinePart } from '../model/types';
import { attachmentKind } from '../shared/attachmentKind';
import { nextInlineId } from '../shared/bodyEdit';
import { inlineImageProblem, type InlineImageProblem, type RiskJudge } from './inlineImage';

export const ATTACHMENT_MAX_BYTES = 26_214_400;

export interface PickedFile {
  name: string;
  type: string;
  size: number;
}
export type ReadDataUrl<F> = (file: F) => Promise<string>;

export interface AttachOutcome {
  attachments: DraftAttachment[];
  tooBig: string[];
  unreadable: string[];
}

/** Every file becomes an attachment; one above 25 MB enters without its bytes (it cannot travel yet). */
export async function attachmentsOf<F extends PickedFile>(files: readonly F[], read: ReadDataUrl<F>): Promise<AttachOutcome> {
  const out: AttachOutcome = { attachments: [], tooBig: [], unreadable: [] };
  for (const file of files) {
    const base = { name: file.name, size: file.size, kind: attachmentKind(file.name, file.type), mime: file.type };
    if (file.size > ATTACHMENT_MAX_BYTES) {
      out.attachments.push(base);
      out.tooBig.push(file.name);
      continue;
    }
    try {
      out.attachments.push({ ...base, data: await read(file) });
    } catch {
      out.unreadable.push(file.name);
    }
  }
  return out;
}

/** The attachments nothing can give bytes to: above 25 MB without its own, or with no bytes and no letter to take them from. */
export function attachmentsThatCannotGo(attachments: readonly DraftAttachment[]): DraftAttachment[] {
  return attachments.filter((a) => !a.data && (a.size > ATTACHMENT_MAX_BYTES || !a.sourceId));
}

/** How many of the new attachments are not replacing one already there (same name and size). */
export function newlyAttached(existing: readonly DraftAttachment[], added: readonly DraftAttachment[]): DraftAttachment[] {
  return added.filter((a) => !existing.some((e) => e.name === a.name && e.size === a.size));
}

export interface PictureOutcome {
  parts: InlinePart[];
  refused: { name: string; problem: InlineImageProblem }[];
}

export async function picturesOf<F extends PickedFile>(
  files: readonly F[],
  inline: readonly InlinePart[],
  read: ReadDataUrl<F>,
  judge?: RiskJudge,
): Promise<PictureOutcome> {
  const out: PictureOutcome = { parts: [], refused: [] };
  for (const file of files) {
    const problem = inlineImageProblem(file, judge);
    if (problem) {
      out.refused.push({ name: file.name, problem });
      continue;
    }
    let data: string;
    try {
      data = await read(file);
    } catch {
      out.refused.push({ name: file.name, problem: 'not-image' });
      continue;
    }
    const id = nextInlineId([...inline, ...out.parts]);
    out.parts.push({ id, name: file.name, mime: file.type || 'image/png', size: file.size, data });
  }
  return out;
}

/** A browser file as a data URL. */
export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('unreadable')));
    reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
    reader.readAsDataURL(file);
  });
}
