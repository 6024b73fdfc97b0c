// FNV-1a over UTF-16 code units: the same hash in every window and on every
// run, so colours, papers and imported ids stay stable.
const OFFSET32 = 2166136261;
const PRIME32 = 16777619;

export function fnv1a32(text: string): number {
  let hash = OFFSET32;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, PRIME32) >>> 0;
  }
  return hash >>> 0;
}

/** Eight lower-case hexadecimal digits of `fnv1a32`. */
export function fnvHex(text: string): string {
  return fnv1a32(text).toString(16).padStart(8, '0');
}

const OFFSET64 = 0xcbf29ce484222325n;
const PRIME64 = 0x100000001b3n;
const MASK64 = (1n << 64n) - 1n;

/** Sixteen hex digits of the 64-bit FNV-1a, for ids whose 32-bit form clashed. */
export function fnvHex64(text: string): string {
  let hash = OFFSET64;
  for (let i = 0; i < text.length; i++) {
    hash ^= BigInt(text.charCodeAt(i));
    hash = (hash * PRIME64) & MASK64;
  }
  return hash.toString(16).padStart(16, '0');
}

/** The hue 0 to 359 of a text (an address, usually). */
export function hueOf(text: string): number {
  return fnv1a32(text) % 360;
}
