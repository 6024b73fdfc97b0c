// The text body: paragraphs with their pictures, a lone picture drawn as a figure.
import { formatBytes } from '../i18n';
import type { InlinePart } from '../model/types';
import { splitCidTokens } from '../shared/body';

const PICTURE = /^data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/=\s]*$/i;
const WIDTHS = new Set([25, 50, 75, 100]);

/** Only pictures carried as base64 data URLs are drawn. */
function pictureOf(part: InlinePart | undefined): string | null {
  return part && PICTURE.test(part.data) ? part.data : null;
}

export function TextBody({ paragraphs, inline }: { paragraphs: readonly string[]; inline: readonly InlinePart[] }) {
  const parts = new Map(inline.map((p) => [p.id, p]));
  return (
    <div className="letter__text" data-testid="letter-text">
      {paragraphs.map((paragraph, i) => {
        const pieces = splitCidTokens(paragraph);
        const lone = pieces.length === 1 && pieces[0].kind === 'image' ? parts.get(pieces[0].id) : undefined;
        const src = pictureOf(lone);
        if (lone && src) {
          const width = lone.width && WIDTHS.has(lone.width) ? lone.width : 100;
          return (
            <figure key={i} className="letter__figure">
              <img src={src} alt={lone.name} style={{ width: `${width}%`, maxHeight: 420, objectFit: 'contain' }} />
              <figcaption>
                {lone.name} · {formatBytes(lone.size)}
              </figcaption>
            </figure>
          );
        }
        return (
          <p key={i}>
            {pieces.map((piece, j) => {
              if (piece.kind === 'text') return <span key={j}>{piece.text}</span>;
              const part = parts.get(piece.id);
              const inlineSrc = pictureOf(part);
              return inlineSrc ? <img key={j} src={inlineSrc} alt={part?.name ?? ''} className="letter__inline-img" /> : <span key={j}>{piece.id}</span>;
            })}
          </p>
        );
      })}
    </div>
  );
}
