// The text of a picked contacts file: UTF-8 when it reads as such, else Windows-1252,
// the encoding older address books still export in.
export function contactsFileText(bytes: Uint8Array): string {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('windows-1252').decode(bytes);
  }
}
