/**
 * The full-text query of a typed text: lower case, split at every run of
 * characters that are neither letters nor digits, each word a quoted prefix,
 * all required. Null when no word is left.
 */
export function ftsQuery(text: string): string | null {
  const words = text
    .toLowerCase()
    .split(/[^\p{L}\p{N}\p{M}]+/u)
    .filter(Boolean);
  return words.length ? words.map((word) => `"${word}"*`).join(' ') : null;
}
