// Whether one message is selected, asked by every envelope on each store change: the
// selection's set is built once per selection array, not once per envelope.
const sets = new WeakMap<readonly string[], ReadonlySet<string>>();

export function selectionSet(selection: readonly string[]): ReadonlySet<string> {
  let set = sets.get(selection);
  if (!set) {
    set = new Set(selection);
    sets.set(selection, set);
  }
  return set;
}

export const isSelected = (selection: readonly string[], id: string): boolean => selectionSet(selection).has(id);
