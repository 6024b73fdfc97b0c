// Compose's part of the address suggestions: the addresses already written in its three
// fields. Ranking, completing and the offer to save come from the contacts' own functions.

/** The addresses already in the fields, to leave out of the suggestions. */
export function addressesIn(...fields: string[]): string[] {
  return fields
    .flatMap((f) => f.split(/[,;]+/))
    .map((p) => (/<([^<>]*)>\s*$/.exec(p)?.[1] ?? p).trim())
    .filter(Boolean);
}
