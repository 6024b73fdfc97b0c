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

/** Each card's lines, unfolded; lines outside a card are dropped. */
export function splitCards(text: string): string[][] {
  const lines: string[] = [];
  for (const line of text.replace(/\r\n?/g, '\n').split('\n')) {
    const last = lines.length - 1;
    // A quoted-printable value continues after a soft break ("=" at the end), with or without a fold.
    if (last >= 0 && isQuotedPrintable(lines[last]) && lines[last].endsWith('=')) lines[last] = lines[last].slice(0, -1) + line;
    else if (last >= 0 && /^[ \t]/.test(line)) lines[last] += line.slice(1);
    else lines.push(line);
  }
  const cards: string[][] = [];
  let current: string[] | null = null;
  for (const line of lines) {
    const trimmed = line.trim();
    if (/^BEGIN:VCARD$/i.test(trimmed)) current = [];
    else if (/^END:VCARD$/i.test(trimmed)) {
      if (current) cards.push(current);
      current = null;
    } else if (current) current.push(line);
  }
  return cards;
}
