// A request's JSON text larger than the shell takes in one message is cut into pieces
// of at most `bound` UTF-8 bytes (the shell counts bytes), between characters: a
// surrogate pair always stays in one piece.

const encoder = new TextEncoder();
// Where the browser's encoder counts each piece's bytes; kept, since a large save asks for
// it again and fresh memory costs more than the counting.
let room = new Uint8Array(0);

function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

function isLowSurrogate(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

export function requestPieces(text: string, bound: number): string[] {
  if (text.length * 3 <= bound) return [text];
  if (room.length < bound) room = new Uint8Array(bound);
  const into = room.subarray(0, bound);
  const pieces: string[] = [];
  for (let start = 0; start < text.length;) {
    // The encoder writes whole characters only, a lone surrogate as U+FFFD (three bytes,
    // as it reaches the shell), and says how many units fitted. A window of `bound` units
    // never ends inside a pair that fits: its lone high half alone would take the byte
    // over the bound.
    let end = start + encoder.encodeInto(text.slice(start, start + bound), into).read;
    if (end === start) {
      // One character wider than the bound still goes, alone.
      const pair = isHighSurrogate(text.charCodeAt(start)) && isLowSurrogate(text.charCodeAt(start + 1));
      end = start + (pair ? 2 : 1);
    }
    pieces.push(start === 0 && end === text.length ? text : text.slice(start, end));
    start = end;
  }
  return pieces;
}
