// Which cards a stack draws: new keys in front, in the order given, then the cards already
// shown (each replaced by its new version); a card no longer given is marked closing.
export interface ShownCard<T> {
  key: string;
  item: T;
  closing: boolean;
}

export function mergeShown<T>(previous: readonly ShownCard<T>[], given: readonly T[], keyOf: (item: T) => string): ShownCard<T>[] {
  const byKey = new Map(given.map((item) => [keyOf(item), item]));
  const known = new Set(previous.map((card) => card.key));
  const fresh = given.filter((item) => !known.has(keyOf(item))).map((item) => ({ key: keyOf(item), item, closing: false }));
  const kept = previous.map((card) => {
    const again = byKey.get(card.key);
    return again ? { key: card.key, item: again, closing: false } : card.closing ? card : { ...card, closing: true };
  });
  return [...fresh, ...kept];
}

/** How the card at position i (0 in front) is drawn. */
export function stackLook(i: number, invitation = false) {
  return invitation
    ? { opacity: Math.max(0.6, 1 - 0.2 * i), scale: Math.max(0.94, 1 - 0.03 * i), drop: 3 * i, layer: 10 - i }
    : { opacity: Math.max(0.55, 1 - 0.18 * i), scale: Math.max(0.9, 1 - 0.04 * i), drop: 2 * i, layer: 10 - i };
}
