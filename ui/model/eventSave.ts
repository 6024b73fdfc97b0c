// What saving or deleting in the event editor changes in the mailbox: the events to store or remove.
import { draftToSeries, eventFromDraft, type EventDraft } from './eventDraft';
import type { Event } from './types';

export type SaveScope = 'occurrence' | 'series';

export interface SavePlan {
  put: Event[];
  remove: string[];
  /** The stored event whose invitation goes out, when the draft asks for it and it has guests. */
  invite: string | null;
}

export interface SaveInput {
  draft: EventDraft;
  existing?: Event;
  occurrenceStart?: string;
  scope: SaveScope;
  now: Date;
  newId(): string;
}

/** The event with one occurrence taken out of its series; unchanged without a series or when already out. */
export function skipOccurrence(event: Event, start: string): Event {
  const recurrence = event.recurrence;
  if (!recurrence || recurrence.exceptions?.includes(start)) return event;
  return { ...event, recurrence: { ...recurrence, exceptions: [...(recurrence.exceptions ?? []), start] } };
}

/** The event without its series. */
export function detachSeries(event: Event): Event {
  if (!event.recurrence) return event;
  const { recurrence: _recurrence, ...rest } = event;
  return rest;
}

/**
 * One occurrence edited alone: the series takes it as an exception, and a single event (new id,
 * both stamps now) carries the change. The single keeps the series' other fields, its organiser,
 * linked mail, iCalendar UID and sequence among them, and names the occurrence it replaces, so
 * its invitation changes that one occurrence in the guests' calendars.
 */
export function detachOccurrence(series: Event, occurrenceStart: string, changes: Partial<Event>, id: string, now: Date): { series: Event; single: Event } {
  const stamp = now.toISOString();
  const single: Event = { ...detachSeries(series), ...changes, id, recurrenceId: occurrenceStart, createdAt: stamp, updatedAt: stamp };
  delete single.recurrence;
  return { series: { ...skipOccurrence(series, occurrenceStart), updatedAt: stamp }, single };
}

const inviteOf = (draft: EventDraft, event: Event) =>
  draft.invite && (event.attendees.length > 0 || (event.optionalAttendees?.length ?? 0) > 0) ? event.id : null;

export function planSave({ draft, existing, occurrenceStart, scope, now, newId }: SaveInput): SavePlan {
  const stamp = now.toISOString();
  if (!existing) {
    const event = { ...eventFromDraft({ ...draft, id: newId() }), createdAt: stamp, updatedAt: stamp };
    return { put: [event], remove: [], invite: inviteOf(draft, event) };
  }
  if (scope === 'occurrence' && existing.recurrence && occurrenceStart) {
    const changes = eventFromDraft({ ...draft, recurrence: null }, detachSeries(existing));
    const { series, single } = detachOccurrence(existing, occurrenceStart, changes, newId(), now);
    return { put: [series, single], remove: [], invite: inviteOf(draft, single) };
  }
  const base = occurrenceStart && existing.recurrence ? draftToSeries(draft, existing, occurrenceStart) : draft;
  const event = { ...eventFromDraft(base, existing), updatedAt: stamp };
  return { put: [event], remove: [], invite: inviteOf(draft, event) };
}

export function planDelete(existing: Event, scope: SaveScope, occurrenceStart: string | undefined, now: Date): SavePlan {
  if (scope === 'occurrence' && existing.recurrence && occurrenceStart)
    return { put: [{ ...skipOccurrence(existing, occurrenceStart), updatedAt: now.toISOString() }], remove: [], invite: null };
  return { put: [], remove: [existing.id], invite: null };
}
