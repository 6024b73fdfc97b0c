// A vCard's properties read line by line: every version, 2.1 included (bare types,
// quoted-printable in any charset), and whatever a stricter reader refuses.
export interface VcardProperty {
  name: string;
  group: string;
  type: string;
  params: Record<string, string>;
  /** The raw value, still escaped (already decoded when it was quoted-printable). */
  raw: string;
}

/** A backslash and "n" is a line break, a backslash and anything else is that thing. */
export function unescapeVcard(value: string): string {
  return value.replace(/\\([\s\S])/g, (_, c: string) => (c === 'n' || c === 'N' ? '\n' : c));
}

/** Cut at separators that are not escaped; each piece still escaped. */
export function splitUnescaped(value: string, separators: string): string[] {
  const out: string[] = [];
  let current = '';
  for (let i = 0; i < value.length; i++) {
    const c = value[i];
    if (c === '\\' && i + 1 < value.length) {
      current += c + value[i + 1];
      i++;
    } else if (separators.includes(c)) {
      out.push(current);
      current = '';
    } else current += c;
  }
  out.push(current);
  return out;
}

function decodeQuotedPrintable(text: string, charset: string): string {
  const bytes: number[] = [];
  const raw = text;
  for (let i = 0; i < raw.length; i++) {
    const hex = raw[i] === '=' ? raw.slice(i + 1, i + 3) : '';
    if (/^[0-9A-Fa-f]{2}$/.test(hex)) {
      bytes.push(parseInt(hex, 16));
      i += 2;
    } else {
      for (const b of new TextEncoder().encode(raw[i])) bytes.push(b);
    }
  }
  try {
    return new TextDecoder(charset || 'utf-8').decode(new Uint8Array(bytes));
  } catch {
    return new TextDecoder('utf-8').decode(new Uint8Array(bytes));
  }
}

function parseHead(head: string): Omit<VcardProperty, 'raw'> {
  const parts = splitUnescaped(head, ';');
  const fullName = parts[0].trim().toUpperCase();
  const dot = fullName.lastIndexOf('.');
  const params: Record<string, string> = {};
  let type = '';
  let bareType = '';
  for (const piece of parts.slice(1)) {
    const eq = piece.indexOf('=');
    if (eq < 0) {
      // vCard 2.1 writes types bare: "TEL;CELL;VOICE:".
      const bare = piece.trim();
      if (bare && !bareType && !/^(QUOTED-PRINTABLE|BASE64|B|8BIT|7BIT)$/i.test(bare)) bareType = bare;
      continue;
    }
    const key = piece.slice(0, eq).trim().toUpperCase();
    const value = piece
      .slice(eq + 1)
      .trim()
      .replace(/^"|"$/g, '');
    if (key === 'TYPE' && !type) type = value;
    if (!(key in params)) params[key] = value;
  }
  return { name: dot >= 0 ? fullName.slice(dot + 1) : fullName, group: dot >= 0 ? fullName.slice(0, dot) : '', type: type || bareType, params };
}

/** The properties of one card's lines (between BEGIN and END). */
export function readCardLines(lines: readonly string[]): VcardProperty[] {
  const out: VcardProperty[] = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const colon = line.indexOf(':');
    if (colon < 0) continue;
    const head = parseHead(line.slice(0, colon));
    const qp = isQuotedPrintable(line);
    const value = line.slice(colon + 1);
    out.push({ ...head, raw: qp ? decodeQuotedPrintable(value, head.params.CHARSET ?? '') : value });
  }
  return out;
}

const isQuotedPrintable = (line: string) => /QUOTED-PRINTABLE/i.test(line.slice(0, Math.max(0, line.indexOf(':'))));

/**
 * The text's logical lines: folds joined, and a quoted-printable value continued after a soft
 * break ("=" at the end), with or without a fold. Each physical line is looked at once (a photo
 * folded into ten thousand lines is one pass), its pieces joined at the end.
 */
function unfoldLines(text: string): string[] {
  const out: string[] = [];
  let parts: string[] = [];
  // Indices of the pieces that are not empty, so the logical line's last character is at hand.
  let filled: number[] = [];
  let head = '';
  let colon = false;
  let qp = false;
  const add = (piece: string) => {
    parts.push(piece);
    if (piece) filled.push(parts.length - 1);
    if (colon) return;
    const at = piece.indexOf(':');
    if (at < 0) head += piece;
    else {
      colon = true;
      qp = /QUOTED-PRINTABLE/i.test(head + piece.slice(0, at));
    }
  };
  const softBreak = () => {
    const k = filled[filled.length - 1];
    return qp && k !== undefined && parts[k].endsWith('=');
  };
  for (const line of text.replace(/\r\n?/g, '\n').split('\n')) {
    if (parts.length && softBreak()) {
      const k = filled.pop()!;
      parts[k] = parts[k].slice(0, -1);
      if (parts[k]) filled.push(k);
      add(line);
    } else if (parts.length && (line[0] === ' ' || line[0] === '\t')) add(line.slice(1));
    else {
      if (parts.length) out.push(parts.join(''));
      parts = [];
      filled = [];
      head = '';
      colon = false;
      qp = false;
      add(line);
    }
  }
  if (parts.length) out.push(parts.join(''));
  return out;
}

/** Each card's lines, unfolded; lines outside a card are dropped. */
export function splitCards(text: string): string[][] {
  const cards: string[][] = [];
  let current: string[] | null = null;
  for (const line of unfoldLines(text)) {
    const trimmed = line.trim();
    if (/^BEGIN:VCARD$/i.test(trimmed)) current = [];
    else if (/^END:VCARD$/i.test(trimmed)) {
      if (current) cards.push(current);
      current = null;
    } else if (current) current.push(line);
  }
  return cards;
}
