import type { OccurrenceShape } from '../../model/calendarLayout';
import type { Contact, Event } from '../../model/types';

/** What the views ask of the page; the page owns the editor and the dialogs. */
export interface PageActions {
  edit(event: Event, occurrence?: OccurrenceShape): void;
  editAt(event: Event, occurrenceStart: string): void;
  duplicate(event: Event, occurrenceStart: string): void;
  remove(event: Event, occurrenceStart: string): void;
  create(at: Date, options?: { keepTime?: boolean; end?: Date; contact?: Contact }): void;
  openDay(day: Date): void;
  selectDay(day: Date): void;
  addHoliday(day: Date): void;
  openWeather(day: string, anchor: HTMLElement): void;
}
