// A request's JSON text larger than the shell takes in one message is cut into pieces
// of at most `bound` UTF-8 bytes (the shell counts bytes), between characters: a
// surrogate pair always stays in one piece.

function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

function isLowSurrogate(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

export function requestPieces(text: string, bound: number): string[] {
  if (text.length * 3 <= bound) return [text];
  const pieces: string[] = [];
  let start = 0;
  let bytes = 0;
  for (let at = 0; at < text.length;) {
    const unit = text.charCodeAt(at);
    const pair = isHighSurrogate(unit) && at + 1 < text.length && isLowSurrogate(text.charCodeAt(at + 1));
    // A lone surrogate reaches the shell as U+FFFD, three bytes.
    const width = unit < 0x80 ? 1 : unit < 0x800 ? 2 : pair ? 4 : 3;
    if (bytes > 0 && bytes + width > bound) {
      pieces.push(text.slice(start, at));
      start = at;
      bytes = 0;
    }
    bytes += width;
    at += pair ? 2 : 1;
  }
  pieces.push(start === 0 ? text : text.slice(start));
  return pieces;
}
