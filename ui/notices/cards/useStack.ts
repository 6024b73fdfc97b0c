import { useEffect, useState } from 'react';
import { mergeShown, type ShownCard } from './stackOrder';

/** The shown cards of a stack, closing ones removed after `closeMs` unless their key came back. */
export function useShownCards<T>(given: readonly T[], keyOf: (item: T) => string, closeMs: number): ShownCard<T>[] {
  const [shown, setShown] = useState<ShownCard<T>[]>(() => mergeShown([], given, keyOf));
  useEffect(() => {
    setShown((previous) => mergeShown(previous, given, keyOf));
    // keyOf is a plain accessor; only the given cards change what is shown
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [given]);
  const closingKeys = shown
    .filter((card) => card.closing)
    .map((card) => card.key)
    .join('\n');
  useEffect(() => {
    if (!closingKeys) return;
    const timer = setTimeout(() => setShown((cards) => cards.filter((card) => !card.closing)), closeMs);
    return () => clearTimeout(timer);
  }, [closingKeys, closeMs]);
  return shown;
}
