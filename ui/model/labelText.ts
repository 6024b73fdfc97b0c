// A label's shown name: the default labels speak the interface language by their id
// until the user renames them; every other label shows the name it was given.
import { defaultLabels } from './catalog';
import type { Label } from './types';

type Translate = (key: string) => string;

const defaultNames = new Map(defaultLabels.map((l) => [l.id, l.name]));

/** The dictionary key of a default label not renamed; null for any other label. */
export function defaultLabelKey(label: Pick<Label, 'id' | 'name'>): string | null {
  return defaultNames.get(label.id) === label.name ? `labels.default.${label.id}` : null;
}

export function labelDisplayName(label: Pick<Label, 'id' | 'name'>, t: Translate): string {
  const key = defaultLabelKey(label);
  return key ? t(key) : label.name;
}
