// Small text foldings shared by ids, searches and address comparisons.

const MARKS = /[\u0300-\u036f]/g;
const BEYOND_ASCII = /[\u0080-\uffff]+/g;
// One character's folding, kept: a letter's body repeats the same few accented letters.
const foldedChars = new Map<string, string>();

function foldRun(run: string): string {
  if (run.length !== 1) return run.normalize('NFD').replace(MARKS, '');
  let folded = foldedChars.get(run);
  if (folded === undefined) {
    folded = run.normalize('NFD').replace(MARKS, '');
    foldedChars.set(run, folded);
  }
  return folded;
}

/**
 * Decomposed, combining accents removed, lower case. Only the runs beyond ASCII are decomposed,
 * each alone: an ASCII character is never part of a decomposition nor moved by the reordering of
 * marks, so this is the whole text's decomposition, at a fraction of its cost over long bodies.
 */
export function foldText(text: string): string {
  return text.replace(BEYOND_ASCII, foldRun).toLowerCase();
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
