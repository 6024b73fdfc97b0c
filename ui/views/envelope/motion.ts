// One query for the page, read live: a fresh matchMedia per envelope drawn parses and
// evaluates the query again each time. Asked again only if matchMedia itself was replaced.
let reduceQuery: { from: typeof window.matchMedia; list: MediaQueryList } | null = null;

export function prefersReducedMotion(): boolean {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return false;
  if (reduceQuery?.from !== window.matchMedia) reduceQuery = { from: window.matchMedia, list: window.matchMedia('(prefers-reduced-motion: reduce)') };
  return reduceQuery.list.matches;
}

/** Delay of the burn for the n-th envelope of the burning list. */
export function burnStagger(index: number, reduced: boolean): number {
  return index * (reduced ? 24 : 70);
}
