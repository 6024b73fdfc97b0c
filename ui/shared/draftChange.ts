// Whether a draft changed, without comparing megabytes of data URLs on every keystroke.
import type { Draft, DraftAttachment, InlinePart } from '../model/types';
import { draftHasContent } from './draft';

// A data URL is judged by identity, else by length and a hash worked out once per text.
const hashes = new Map<string, string>();
const HASHES_KEPT = 64;

/** Two 32-bit hashes in one pass (FNV-1a and a multiply-xor), so equal lengths rarely meet by chance. */
function digest(text: string): string {
  let a = 0x811c9dc5;
  let b = 0x9747b28c;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    a = Math.imul(a ^ c, 0x01000193);
    b = Math.imul(b ^ c, 0x5bd1e995) ^ (b >>> 15);
  }
  return `${(a >>> 0).toString(16)}.${(b >>> 0).toString(16)}`;
}

function hashOf(text: string): string {
  let h = hashes.get(text);
  if (h === undefined) {
    h = digest(text);
    if (hashes.size >= HASHES_KEPT) hashes.delete(hashes.keys().next().value!);
    hashes.set(text, h);
  }
  return h;
}

export function sameData(a: string | undefined, b: string | undefined): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined || a.length !== b.length) return false;
  return hashOf(a) === hashOf(b);
}

const sameAttachment = (a: DraftAttachment, b: DraftAttachment) =>
  a === b || (a.name === b.name && a.size === b.size && a.kind === b.kind && a.mime === b.mime && a.sourceId === b.sourceId && sameData(a.data, b.data));

const samePicture = (a: InlinePart, b: InlinePart) =>
  a === b || (a.id === b.id && a.name === b.name && a.mime === b.mime && a.size === b.size && a.width === b.width && sameData(a.data, b.data));

function sameList<T>(a: readonly T[] | undefined, b: readonly T[] | undefined, same: (x: T, y: T) => boolean): boolean {
  const x = a ?? [];
  const y = b ?? [];
  return x === y || (x.length === y.length && x.every((item, i) => same(item, y[i])));
}

export function draftChanged(a: Draft, b: Draft): boolean {
  if (a === b) return false;
  return (
    a.to !== b.to ||
    a.cc !== b.cc ||
    a.bcc !== b.bcc ||
    a.subject !== b.subject ||
    a.body !== b.body ||
    (a.quote?.text ?? '') !== (b.quote?.text ?? '') ||
    !sameList(a.attachments, b.attachments, sameAttachment) ||
    !sameList(a.inline, b.inline, samePicture)
  );
}

/** What closing compose does: save the draft, delete the saved one, or nothing. */
export function draftCloseAction(base: Draft | null, draft: Draft): 'save' | 'delete' | 'none' {
  const changed = base ? draftChanged(base, draft) : draftHasContent(draft);
  if (!changed) return 'none';
  return draftHasContent(draft) ? 'save' : 'delete';
}
