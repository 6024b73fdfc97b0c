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

/** "sgn-" and the id's last 24 letters, digits and "_"; the id of a signature's picture. */
export function signatureImageId(signatureId: string): string {
  const kept = signatureId.slice(-24).replace(/[^A-Za-z0-9_]/g, '');
  return `sgn-${kept || 'firma'}`;
}

function tidy(text: string): string {
  return text
    .replace(/^\n+/, '')
    .replace(/\n{3,}/g, '\n\n')
    .replace(/\s+$/, '');
}

/**
 * The body without its signature. A known signature's block is cut out exactly; otherwise the
 * first line that reads "--" once trimmed starts a block, which runs to the next blank line.
 */
export function stripSignature(body: string, known: readonly Signature[] = []): string {
  const signature = signatureInBody(body, known);
  if (signature) {
    const at = blockAt(body, signatureBlock(signature));
    if (at >= 0) return tidy(body.slice(0, at) + body.slice(at + signatureBlock(signature).length));
  }
  const lines = body.split('\n');
  const start = lines.findIndex((line) => line.trim() === '--');
  if (start < 0) return body;
  let end = start + 1;
  while (end < lines.length && lines[end].trim() !== '') end++;
  const kept = [...lines.slice(0, start), ...lines.slice(end)].filter((line) => !/^\[cid:sgn-[^\]]*\]$/.test(line.trim()));
  return tidy(kept.join('\n'));
}

/** Where the block stands on whole lines of the body, or -1. */
function blockAt(body: string, block: string): number {
  for (let at = body.indexOf(block); at >= 0; at = body.indexOf(block, at + 1)) {
    const end = at + block.length;
    if ((at === 0 || body[at - 1] === '\n') && (end === body.length || body[end] === '\n')) return at;
  }
  return -1;
}

const holdsBlock = (body: string, block: string) => blockAt(body, block) >= 0;

export function signatureInBody(body: string, signatures: readonly Signature[]): Signature | undefined {
  return [...signatures].sort((a, b) => b.body.length - a.body.length).find((signature) => holdsBlock(body, signatureBlock(signature)));
}

const quoteMarker = /(^|\n\n)(— .* <[^>]*> (escribió|wrote):|Reenvío este correo:|Forwarding this message:)/;

/** `known`: the mailbox's signatures, so that the one in the body is taken out exactly. */
export function applySignature(body: string, signature: Signature | undefined, kind: DraftKind, known: readonly Signature[] = []): string {
  const all = signature && !known.includes(signature) ? [...known, signature] : known;
  if (!signature || (kind !== 'new' && !signature.appendOnReply)) return stripSignature(body, all);
  const block = signatureBlock(signature);
  if (holdsBlock(body, block)) return body;
  const stripped = stripSignature(body, all);
  const marker = quoteMarker.exec(stripped);
  if (marker) {
    const at = marker.index + marker[1].length;
    return [stripped.slice(0, at).replace(/\s+$/, ''), block, stripped.slice(at).replace(/^\s+/, '')].filter((piece) => piece !== '').join('\n\n');
  }
  return stripped ? `${stripped}\n\n${block}` : block;
}

/** The list with the pictures of the signature in the body added (those not there yet). */
export function signatureInline<P extends { id: string }>(
  body: string,
  signatures: readonly Signature[],
  list: readonly P[],
): (P | NonNullable<Signature['inline']>[number])[] {
  const extra = (signatureInBody(body, signatures)?.inline ?? []).filter((part) => !list.some((p) => p.id === part.id));
  return extra.length ? [...list, ...extra] : (list as P[]);
}
