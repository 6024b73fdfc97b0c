// The start and end instants (ms) of a window's occurrence list, index for index, as unfolding
// found them: grouping by day and laying out the hour grid read them instead of parsing the texts.
import type { OccurrenceItem } from '../../model/calendarLayout';

export interface OccurrenceTimes {
  starts: Float64Array;
  ends: Float64Array;
}

const known = new WeakMap<readonly OccurrenceItem[], OccurrenceTimes>();

export function setOccurrenceTimes(items: readonly OccurrenceItem[], times: OccurrenceTimes): void {
  known.set(items, times);
}

/** The list's instants when it came from unfolding; undefined for any other list. */
export function occurrenceTimes(items: readonly OccurrenceItem[]): OccurrenceTimes | undefined {
  return known.get(items);
}
