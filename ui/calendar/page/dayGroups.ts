// A window's occurrences by the day they start, kept per occurrence list (the window cache hands
// the same list back), so going back to a month sorts and groups nothing again.
import { groupByDay, type OccurrenceItem } from '../../model/calendarLayout';
import { occurrenceTimes } from './occurrenceTimes';

const kept = new WeakMap<readonly OccurrenceItem[], Map<string, OccurrenceItem[]>>();

export function dayGroups(items: readonly OccurrenceItem[]): Map<string, OccurrenceItem[]> {
  let groups = kept.get(items);
  if (!groups) kept.set(items, (groups = groupByDay(items, occurrenceTimes(items)?.starts)));
  return groups;
}
