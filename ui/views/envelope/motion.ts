// One query for the page, read live: a fresh matchMedia per envelope drawn parses and
// evaluates the query again each time (a few ms over the desk's first envelopes).
let reduceQuery: MediaQueryList | null | undefined;

export function prefersReducedMotion(): boolean {
  if (reduceQuery === undefined)
    reduceQuery = typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-reduced-motion: reduce)') : null;
  return reduceQuery?.matches ?? false;
}

/** Delay of the burn for the n-th envelope of the burning list. */
export function burnStagger(index: number, reduced: boolean): number {
  return index * (reduced ? 24 : 70);
}
