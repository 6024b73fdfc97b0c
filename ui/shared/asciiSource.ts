// WebKit keeps an all-ASCII script as its fetched bytes, one copy at one byte a character; any
// other character makes it decode the whole file into a copy of its own, as UTF-16 past Latin-1.
// The build's minifier escapes what it can but leaves regular expressions as written: this
// turns every character past ASCII into a \u escape, which means the same in strings and patterns.
export function asciiSource(code: string): string {
  return code.replace(/[^\0-\x7f]/g, (ch) => `\\u${ch.charCodeAt(0).toString(16).padStart(4, '0')}`);
}
