// Putting a signature block into a body, and taking it out again.
import type { ReplyKind, Signature } from '../model/types';

export type DraftKind = 'new' | ReplyKind;

export function signatureBlock(signature: Signature): string {
  const text = signature.body.trim();
  let block = text ? `-- \n${text}` : '-- ';
  const pictures = signature.inline ?? [];
  if (pictures.length) block += `\n\n${pictures.map((part) => `[cid:${part.id}]`).join('\n\n')}`;
  return block;
}

export function stripSignature(body: string): string {
  const lines = body.split('\n');
  const start = lines.findIndex((line) => line.trim() === '--');
  if (start < 0) return body;
  let end = start + 1;
  while (end < lines.length && lines[end].trim() !== '') end++;
  const kept = [...lines.slice(0, start), ...lines.slice(end)].filter((line) => !/^\[cid:sgn-[^\]]*\]$/.test(line.trim()));
  return kept
    .join('\n')
    .replace(/^\n+/, '')
    .replace(/\n{3,}/g, '\n\n')
    .replace(/\s+$/, '');
}

function holdsBlock(body: string, block: string): boolean {
  for (let at = body.indexOf(block); at >= 0; at = body.indexOf(block, at + 1)) {
    const end = at + block.length;
    if ((at === 0 || body[at - 1] === '\n') && (end === body.length || body[end] === '\n')) return true;
  }
  return false;
}

export function signatureInBody(body: string, signatures: readonly Signature[]): Signature | undefined {
  return [...signatures].sort((a, b) => b.body.length - a.body.length).find((signature) => holdsBlock(body, signatureBlock(signature)));
}

const quoteMarker = /(^|\n\n)(— .* <[^>]*> (escribió|wrote):|Reenvío este correo:|Forwarding this message:)/;

export function applySignature(body: string, signature: Signature | undefined, kind: DraftKind): string {
  if (!signature || (kind !== 'new' && !signature.appendOnReply)) return stripSignature(body);
  const block = signatureBlock(signature);
  if (holdsBlock(body, block)) return body;
  const stripped = stripSignature(body);
  const marker = quoteMarker.exec(stripped);
  if (marker) {
    const at = marker.index + marker[1].length;
    return [stripped.slice(0, at).replace(/\s+$/, ''), block, stripped.slice(at).replace(/^\s+/, '')].filter((piece) => piece !== '').join('\n\n');
  }
  return stripped ? `${stripped}\n\n${block}` : block;
}
