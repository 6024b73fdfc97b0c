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
  let start = 0;
  for (let i = 0; i < value.length; i++) {
    const c = value[i];
    if (c === '\\') i++;
    else if (separators.includes(c)) {
      out.push(value.slice(start, i));
      start = i + 1;
    }
  }
  out.push(value.slice(start));
  return out;
}

const hexValue = (c: number) => (c >= 48 && c <= 57 ? c - 48 : c >= 65 && c <= 70 ? c - 55 : c >= 97 && c <= 102 ? c - 87 : -1);

// One pass: the text between escapes is encoded as UTF-8 in runs, each "=XX" is its byte,
// any other "=" stays as written.
function decodeQuotedPrintable(text: string, charset: string): string {
  // A UTF-16 unit is at most three bytes of UTF-8.
  const bytes = new Uint8Array(text.length * 3);
  const encoder = new TextEncoder();
  let size = 0;
  let i = 0;
  while (i < text.length) {
    const eq = text.indexOf('=', i);
    const stop = eq < 0 ? text.length : eq;
    if (stop > i) size += encoder.encodeInto(text.slice(i, stop), bytes.subarray(size)).written;
    if (eq < 0) break;
    const high = hexValue(text.charCodeAt(eq + 1));
    const low = high < 0 ? -1 : hexValue(text.charCodeAt(eq + 2));
    if (low >= 0) {
      bytes[size++] = high * 16 + low;
      i = eq + 3;
    } else {
      bytes[size++] = 61;
      i = eq + 1;
    }
  }
  const decoded = bytes.subarray(0, size);
  try {
    return new TextDecoder(charset || 'utf-8').decode(decoded);
  } catch {
    return new TextDecoder('utf-8').decode(decoded);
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

/** The property's head names quoted-printable. */
export const isQuotedPrintable = (line: string) => /QUOTED-PRINTABLE/i.test(line.slice(0, Math.max(0, line.indexOf(':'))));

/** The text of [start, end) ranges, joined a batch at a time so the pieces never pile up. */
function joinRanges(text: string, ranges: readonly number[]): string {
  if (ranges.length === 2) return text.slice(ranges[0], ranges[1]);
  const joined: string[] = [];
  let batch: string[] = [];
  for (let k = 0; k < ranges.length; k += 2) {
    if (ranges[k + 1] > ranges[k]) batch.push(text.slice(ranges[k], ranges[k + 1]));
    if (batch.length === 4096) {
      joined.push(batch.join(''));
      batch = [];
    }
  }
  joined.push(batch.join(''));
  return joined.join('');
}

/**
 * The text's logical lines: folds joined, and a quoted-printable value continued after a soft
 * break ("=" at the end), with or without a fold. One pass over the text by position: a line is
 * kept as the ranges of its pieces and cut out once it ends, so a photo folded into ten thousand
 * lines, or a note with a soft break on every line, costs what its length costs.
 */
function unfoldLines(text: string): string[] {
  const out: string[] = [];
  const n = text.length;
  // The logical line: [start, end) of each piece; the indices of the pieces that are not empty.
  let ranges: number[] = [];
  let filled: number[] = [];
  let head = '';
  let colon = false;
  let qp = false;
  const add = (start: number, end: number) => {
    ranges.push(start, end);
    if (end > start) filled.push(ranges.length - 2);
    if (colon) return;
    let at = start;
    while (at < end && text.charCodeAt(at) !== 58) at++;
    if (at === end) head += text.slice(start, end);
    else {
      colon = true;
      qp = /QUOTED-PRINTABLE/i.test(head + text.slice(start, at));
    }
  };
  const softBreak = () => {
    const k = filled[filled.length - 1];
    return qp && k !== undefined && text.charCodeAt(ranges[k + 1] - 1) === 61;
  };
  // the next "\n" and "\r" at or after the line's start, n when there is none
  const nextOf = (c: string, from: number) => {
    const k = text.indexOf(c, from);
    return k < 0 ? n : k;
  };
  let lf = -1;
  let cr = -1;
  for (let at = 0; at <= n;) {
    if (lf < at) lf = nextOf('\n', at);
    if (cr < at) cr = nextOf('\r', at);
    const end = Math.min(lf, cr);
    const next = end === cr && text.charCodeAt(end + 1) === 10 ? end + 2 : end + 1;
    const first = text.charCodeAt(at);
    if (ranges.length && softBreak()) {
      const k = filled.pop()!;
      ranges[k + 1]--;
      if (ranges[k + 1] > ranges[k]) filled.push(k);
      add(at, end);
    } else if (ranges.length && (first === 32 || first === 9)) add(at + 1, end);
    else {
      if (ranges.length) out.push(joinRanges(text, ranges));
      ranges = [];
      filled = [];
      head = '';
      colon = false;
      qp = false;
      add(at, end);
    }
    at = next;
  }
  if (ranges.length) out.push(joinRanges(text, ranges));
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
