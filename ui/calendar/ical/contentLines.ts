// iCalendar text into content lines: size cap, line ends, unfolding, and the split of each
// line into its name, parameters and value, with quotes respected.

export const MAX_ICS_BYTES = 262_144;

export interface ContentLine {
  name: string;
  params: Readonly<Record<string, string>>;
  value: string;
}

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

/** Unfolded physical lines; null for an empty text or one over the cap. */
export function unfoldedLines(text: string): string[] | null {
  if (!text || utf8Length(text) > MAX_ICS_BYTES) return null;
  const lines = text
    .replace(/^\uFEFF/, '')
    .replace(/\r\n?/g, '\n')
    .split('\n');
  const out: string[] = [];
  for (const line of lines) {
    if ((line.startsWith(' ') || line.startsWith('\t')) && out.length) out[out.length - 1] += line.slice(1);
    else out.push(line);
  }
  return out;
}

/** Splits at `separator` wherever it is not inside double quotes. */
function splitOutsideQuotes(text: string, separator: string): string[] {
  const parts: string[] = [];
  let quoted = false;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') quoted = !quoted;
    else if (c === separator && !quoted) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(text.slice(start));
  return parts;
}

function colonOutsideQuotes(line: string): number {
  let quoted = false;
  for (let i = 0; i < line.length; i++) {
    if (line[i] === '"') quoted = !quoted;
    else if (line[i] === ':' && !quoted) return i;
  }
  return -1;
}

const unquote = (value: string) => (value.length >= 2 && value.startsWith('"') && value.endsWith('"') ? value.slice(1, -1) : value);

/** One content line, or null for a line without a colon outside quotes. */
export function contentLine(line: string): ContentLine | null {
  const colon = colonOutsideQuotes(line);
  if (colon < 0) return null;
  const [name, ...pieces] = splitOutsideQuotes(line.slice(0, colon), ';');
  const params: Record<string, string> = {};
  for (const piece of pieces) {
    const eq = piece.indexOf('=');
    if (eq < 0) continue;
    params[piece.slice(0, eq).trim().toUpperCase()] = unquote(piece.slice(eq + 1).trim());
  }
  return { name: name.trim().toUpperCase(), params, value: line.slice(colon + 1) };
}

export function contentLines(text: string): ContentLine[] | null {
  const lines = unfoldedLines(text);
  if (!lines) return null;
  return lines.map(contentLine).filter((l): l is ContentLine => l !== null);
}

/** Backslash escapes of text values undone; "\n" and "\N" are line breaks. */
export function unescapeText(value: string): string {
  return value.replace(/\\([\\;,nN])/g, (_m, c: string) => (c === 'n' || c === 'N' ? '\n' : c));
}

/**
 * Bytes of a calendar file as text. Folds are undone on the bytes first, so a fold that another
 * program put inside a multibyte character heals before decoding; bytes that are no UTF-8 give null.
 */
export function decodeIcsBytes(bytes: Uint8Array): string | null {
  if (bytes.length > MAX_ICS_BYTES) return null;
  const joined: number[] = [];
  for (let i = 0; i < bytes.length; i++) {
    const b = bytes[i];
    const next = bytes[i + 1];
    const afterCrLf = bytes[i + 2];
    if (b === 0x0d && next === 0x0a && (afterCrLf === 0x20 || afterCrLf === 0x09)) {
      i += 2;
      continue;
    }
    if ((b === 0x0a || b === 0x0d) && (next === 0x20 || next === 0x09)) {
      i += 1;
      continue;
    }
    joined.push(b);
  }
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(new Uint8Array(joined));
  } catch {
    return null;
  }
}
