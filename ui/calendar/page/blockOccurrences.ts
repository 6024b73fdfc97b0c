// The occurrence each drawn block of an hour grid stands for. A busy week draws hundreds of blocks:
// they carry no attributes of their occurrence, and the block layer's click and the view's menu
// find it here instead.
import type { OccurrenceItem } from '../../model/calendarLayout';

const occurrences = new WeakMap<Element, OccurrenceItem>();

export function setBlockOccurrence(block: Element, item: OccurrenceItem): void {
  occurrences.set(block, item);
}

/** The occurrence of the block `el` is in, if any. */
export function blockOccurrenceAt(el: Element | null): OccurrenceItem | undefined {
  const block = el?.closest?.('.cal-block');
  return block ? occurrences.get(block) : undefined;
}
