// What the description carries besides its text: pictures (each an <img> with its part id),
// the signature block, and the event's attachments.
import type { Attachment, InlinePart, Signature } from '../../model/types';
import { attachmentKind } from '../../shared/attachmentKind';
import { escapeHtml } from '../../shared/body';
import { signatureBlock } from '../../shared/signature';

/** A picture of the description as the rich text holds it. */
export function pictureHtml(part: Pick<InlinePart, 'id' | 'name' | 'data'>): string {
  return `<img src="${escapeHtml(part.data)}" data-inline-id="${escapeHtml(part.id)}" alt="${escapeHtml(part.name)}">`;
}

const cidLine = /^\[cid:([^\]]+)\]$/;

/** Lines of text as rich text; a line that is only "[cid:id]" becomes that picture when it is known. */
export function textHtml(text: string, parts: readonly InlinePart[]): string {
  const byId = new Map(parts.map((p) => [p.id, p]));
  return text
    .split(/\r?\n/)
    .map((line) => {
      const part = byId.get(cidLine.exec(line.trim())?.[1] ?? '');
      return part ? pictureHtml(part) : escapeHtml(line);
    })
    .join('<br>');
}

/** The signature's block (as a new mail gets it) in its own element, so another choice replaces it. */
export function signatureHtml(signature: Signature): string {
  return `<div data-signature="${escapeHtml(signature.id)}">${textHtml(signatureBlock(signature), signature.inline ?? [])}</div>`;
}

/**
 * The description's rich text with the signature put in as a new mail's body gets it: a block
 * already there stays, another signature's block is replaced, else it goes at the end.
 */
export function withSignature(html: string, signature: Signature, doc: Document = document): string {
  const root = doc.createElement('div');
  root.innerHTML = html;
  const present = [...root.querySelectorAll<HTMLElement>('[data-signature]')];
  if (present.length === 1 && present[0].dataset.signature === signature.id) return html;
  present.forEach((el) => el.remove());
  root.insertAdjacentHTML('beforeend', signatureHtml(signature));
  return root.innerHTML;
}

/** The pictures the description needs: those it had and the signature's, without repeats. */
export function withSignaturePictures(parts: readonly InlinePart[], signature: Signature): InlinePart[] {
  const extra = (signature.inline ?? []).filter((p) => !parts.some((q) => q.id === p.id));
  return [...parts, ...extra];
}

const BLOCKS = new Set(['DIV', 'P', 'LI', 'H1', 'H2', 'H3', 'H4', 'BLOCKQUOTE', 'PRE', 'UL', 'OL', 'TR']);

/** The plain text of the rich text: lines kept, each picture as a "[cid:id]" line, as mail bodies mark them. */
export function editorText(root: Node): string {
  let out = '';
  const newline = () => {
    if (out && !out.endsWith('\n')) out += '\n';
  };
  const walk = (node: Node) => {
    if (node.nodeType === 3) out += node.nodeValue ?? '';
    else if (node.nodeType === 1) {
      const el = node as HTMLElement;
      if (el.tagName === 'BR') out += '\n';
      else if (el.tagName === 'IMG') {
        if (el.dataset.inlineId) {
          newline();
          out += `[cid:${el.dataset.inlineId}]\n`;
        }
      } else {
        const block = BLOCKS.has(el.tagName);
        if (block) newline();
        el.childNodes.forEach(walk);
        if (block) newline();
      }
    }
  };
  root.childNodes.forEach(walk);
  return out.replace(/\n+$/, '');
}

/** The parts still shown in the rich text (a picture deleted from the text leaves the event). */
export function picturesShown(root: ParentNode, parts: readonly InlinePart[]): InlinePart[] {
  const shown = new Set([...root.querySelectorAll<HTMLElement>('img[data-inline-id]')].map((img) => img.dataset.inlineId));
  const kept = parts.filter((p) => shown.has(p.id));
  return kept.length === parts.length ? (parts as InlinePart[]) : kept;
}

export interface PickedFile {
  name: string;
  type: string;
  size: number;
}

/** Files attached to the event, read as data URLs; ids "att-event-", the time and the count so far. */
export async function eventAttachmentsOf<F extends PickedFile>(
  files: readonly F[],
  existing: readonly Attachment[],
  read: (file: F) => Promise<string>,
  now: number = Date.now(),
): Promise<Attachment[]> {
  const added: Attachment[] = [];
  for (const file of files) {
    let data: string;
    try {
      data = await read(file);
    } catch {
      continue;
    }
    added.push({
      id: `att-event-${now}-${existing.length + added.length}`,
      name: file.name,
      mime: file.type || 'application/octet-stream',
      size: file.size,
      kind: attachmentKind(file.name, file.type),
      file: data,
    });
  }
  return added;
}
