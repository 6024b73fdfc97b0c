// Small text foldings shared by ids, searches and address comparisons.

/** Decomposed, combining accents removed, lower case. */
export function foldText(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

/** Lower-case ASCII letters and digits, every other run "-", no dash at either end. */
export function slug(text: string): string {
  return foldText(text)
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
}

/** True for a text that is empty or only blanks. */
export function isBlank(text: string | undefined | null): boolean {
  return !text || text.trim() === '';
}
