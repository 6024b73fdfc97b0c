export function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/** Delay of the burn for the n-th envelope of the burning list. */
export function burnStagger(index: number, reduced: boolean): number {
  return index * (reduced ? 24 : 70);
}
