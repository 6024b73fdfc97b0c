// The event editor's working copy: dates and times as texts, checked and turned back into an event.
import type { Attachment, Event, InlinePart, MeetingLink, Person, Priority, Recurrence } from './types';

export interface EventDraft {
  id: string;
  accountId: string;
  title: string;
  allDay: boolean;
  startDate: string;
  endDate: string;
  startTime: string;
  endTime: string;
  location: string;
  description: string;
  descriptionHtml: string;
  descriptionImages: InlinePart[];
  attachments: Attachment[];
  attendees: Person[];
  optionalAttendees: Person[];
  invite: boolean;
  recurrence: Recurrence | null;
  reminders: number[];
  tint: string;
  icon: string;
  meeting: MeetingLink | null;
  importance: Priority;
}

export type DraftProblem = 'title' | 'end' | 'short' | 'until' | 'count';

const pad = (n: number) => String(n).padStart(2, '0');
export const dateText = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
export const timeText = (d: Date) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;

/** Local date-time of a date and a time text; an empty time is midnight, an unreadable date 1 January 1970. */
export function localDateTime(date: string, time = ''): Date {
  const d = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  const t = /^(\d{1,2}):(\d{2})$/.exec(time);
  if (!d) return new Date(1970, 0, 1, t ? Number(t[1]) : 0, t ? Number(t[2]) : 0);
  return new Date(Number(d[1]), Number(d[2]) - 1, Number(d[3]), t ? Number(t[1]) : 0, t ? Number(t[2]) : 0);
}

const addDays = (d: Date, n: number) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + n, d.getHours(), d.getMinutes());

function emptyDraft(start: Date, end: Date, accountId: string, tint: string, reminder: number): EventDraft {
  return {
    id: '',
    accountId,
    title: '',
    allDay: false,
    startDate: dateText(start),
    endDate: dateText(end),
    startTime: timeText(start),
    endTime: timeText(end),
    location: '',
    description: '',
    descriptionHtml: '',
    descriptionImages: [],
    attachments: [],
    attendees: [],
    optionalAttendees: [],
    invite: true,
    recurrence: null,
    reminders: [reminder],
    tint,
    icon: '',
    meeting: null,
    importance: 'normal',
  };
}

/** A new draft: midnight becomes 10:00 unless the time is kept; minutes round up to the next quarter; one hour long. */
export function newEventDraft(start: Date, accountId: string, tint: string, reminder = 10, keepTime = false): EventDraft {
  let s = new Date(start.getFullYear(), start.getMonth(), start.getDate(), start.getHours(), start.getMinutes());
  if (!keepTime && s.getHours() === 0 && s.getMinutes() === 0) s.setHours(10);
  const rest = s.getMinutes() % 15;
  if (rest) s = new Date(s.getFullYear(), s.getMonth(), s.getDate(), s.getHours(), s.getMinutes() + 15 - rest);
  const end = new Date(s.getFullYear(), s.getMonth(), s.getDate(), s.getHours() + 1, s.getMinutes());
  return emptyDraft(s, end, accountId, tint, reminder);
}

export function remindersOf(event: Pick<Event, 'reminders' | 'reminder'>, fallback = 10): number[] {
  if (event.reminders) return [...event.reminders];
  if (event.reminder != null) return [event.reminder];
  return [fallback];
}

export function draftOfEvent(event: Event, occurrence?: { start: string; end: string }, reminder = 10): EventDraft {
  const start = new Date(occurrence?.start ?? event.start);
  const stored = new Date(occurrence?.end ?? event.end);
  const end = event.allDay ? addDays(stored, -1) : stored;
  return {
    ...emptyDraft(start, end, event.accountId, event.tint, reminder),
    id: event.id,
    title: event.title ?? '',
    allDay: event.allDay,
    location: event.location ?? '',
    description: event.description ?? '',
    descriptionHtml: event.descriptionHtml ?? '',
    descriptionImages: [...(event.descriptionImages ?? [])],
    attachments: [...(event.attachments ?? [])],
    attendees: [...(event.attendees ?? [])],
    optionalAttendees: [...(event.optionalAttendees ?? [])],
    recurrence: event.recurrence ? { ...event.recurrence } : null,
    reminders: remindersOf(event, reminder),
    icon: event.icon ?? '',
    meeting: event.meeting ? { ...event.meeting } : null,
    importance: event.importance ?? 'normal',
  };
}

function draftSpan(draft: EventDraft): { start: Date; end: Date } {
  if (draft.allDay) return { start: localDateTime(draft.startDate), end: addDays(localDateTime(draft.endDate), 1) };
  return { start: localDateTime(draft.startDate, draft.startTime), end: localDateTime(draft.endDate, draft.endTime) };
}

function normaliseRecurrence(r: Recurrence | null, start: Date): Recurrence | undefined {
  if (!r) return undefined;
  const out: Recurrence = { ...r, interval: Math.max(1, Math.round(r.interval || 1)) };
  if (r.freq === 'weekly') {
    const days = [...new Set(r.byWeekday ?? [])].sort((a, b) => a - b);
    out.byWeekday = days.length ? days : [start.getDay()];
  } else delete out.byWeekday;
  return out;
}

/** The event a draft stands for, over the existing one when editing. */
export function eventFromDraft(draft: EventDraft, existing?: Event): Event {
  const { start, end } = draftSpan(draft);
  const event: Event = {
    ...(existing ?? ({} as Event)),
    id: existing?.id ?? draft.id,
    accountId: existing?.accountId ?? draft.accountId,
    title: draft.title.trim(),
    start: start.toISOString(),
    end: end.toISOString(),
    allDay: draft.allDay,
    attendees: [...draft.attendees],
    tint: existing?.tint ?? draft.tint,
    reminders: [...draft.reminders],
    status: existing?.status ?? 'accepted',
    importance: draft.importance || existing?.importance || 'normal',
  };
  const optional = <K extends keyof Event>(key: K, value: Event[K] | undefined, keep: boolean) => {
    if (keep) event[key] = value as Event[K];
    else delete event[key];
  };
  optional('location', draft.location.trim(), !!draft.location.trim());
  optional('description', draft.description.trim(), !!draft.description.trim());
  optional('descriptionHtml', draft.descriptionHtml.trim(), !!draft.descriptionHtml.trim());
  optional('descriptionImages', [...draft.descriptionImages], draft.descriptionImages.length > 0);
  optional('attachments', [...draft.attachments], draft.attachments.length > 0);
  optional('optionalAttendees', [...draft.optionalAttendees], draft.optionalAttendees.length > 0);
  optional('recurrence', normaliseRecurrence(draft.recurrence, start), !!draft.recurrence);
  optional('icon', draft.icon.trim(), !!draft.icon.trim());
  optional('meeting', draft.meeting ?? undefined, !!draft.meeting);
  delete event.reminder;
  return event;
}

const DAY_MS = 86_400_000;
const calendarDays = (a: Date, b: Date) =>
  Math.round((Date.UTC(b.getFullYear(), b.getMonth(), b.getDate()) - Date.UTC(a.getFullYear(), a.getMonth(), a.getDate())) / DAY_MS);

/** Editing a whole series from one occurrence: the draft's dates move back by the whole days between them. */
export function draftToSeries(draft: EventDraft, series: Event, occurrenceStart: string): EventDraft {
  const occurrence = new Date(occurrenceStart);
  const first = new Date(series.start);
  if (draft.startDate !== dateText(occurrence)) return draft;
  const sameClock =
    occurrence.getHours() === first.getHours() && occurrence.getMinutes() === first.getMinutes() && occurrence.getSeconds() === first.getSeconds();
  if (!sameClock) return draft;
  const d = calendarDays(first, occurrence);
  if (d === 0) return draft;
  return { ...draft, startDate: dateText(addDays(localDateTime(draft.startDate), -d)), endDate: dateText(addDays(localDateTime(draft.endDate), -d)) };
}

export function minutesBetween(a: Date, b: Date): number {
  return Math.round((b.getTime() - a.getTime()) / 60_000);
}

export function durationLabel(minutes: number): string {
  const m = Math.max(0, Math.round(minutes));
  const h = Math.floor(m / 60);
  const rest = m % 60;
  if (h && rest) return `${h} h ${rest} min`;
  if (h) return `${h} h`;
  return `${rest} min`;
}

export function checkEventDraft(draft: EventDraft): DraftProblem | null {
  if (!draft.title.trim()) return 'title';
  if (draft.allDay) {
    if (draft.endDate < draft.startDate) return 'end';
  } else {
    const { start, end } = draftSpan(draft);
    if (end <= start) return 'end';
    if (end.getTime() - start.getTime() < 15 * 60_000) return 'short';
  }
  const r = draft.recurrence;
  if (r?.until) {
    const u = localDateTime(r.until);
    if (new Date(u.getFullYear(), u.getMonth(), u.getDate(), 23, 59, 59, 999) < draftSpan(draft).start) return 'until';
  }
  if (r && r.count != null && r.count < 1) return 'count';
  return null;
}

/** A new start date or time keeps the event's length (whole days when all-day, minutes otherwise). */
export function moveDraftStart(draft: EventDraft, startDate: string, startTime: string): EventDraft {
  if (draft.allDay) {
    const days = Math.max(0, calendarDays(localDateTime(draft.startDate), localDateTime(draft.endDate)));
    return { ...draft, startDate, startTime, endDate: dateText(addDays(localDateTime(startDate), days)) };
  }
  const old = draftSpan(draft);
  let length = minutesBetween(old.start, old.end);
  if (!(length > 0)) length = 60;
  const start = localDateTime(startDate, startTime);
  const end = new Date(start.getTime() + length * 60_000);
  return { ...draft, startDate, startTime, endDate: dateText(end), endTime: timeText(end) };
}

/** Turning all-day on pulls an end date that lies before the start up to it. */
export function setDraftAllDay(draft: EventDraft, allDay: boolean): EventDraft {
  if (!allDay) return { ...draft, allDay };
  return { ...draft, allDay, endDate: draft.endDate < draft.startDate ? draft.startDate : draft.endDate };
}

/** Toggling a weekday of a weekly rule; the last chosen day stays. */
export function toggleWeekday(r: Recurrence, day: number): Recurrence {
  const days = r.byWeekday ?? [];
  if (days.includes(day)) return days.length <= 1 ? r : { ...r, byWeekday: days.filter((d) => d !== day) };
  return { ...r, byWeekday: [...days, day].sort((a, b) => a - b) };
}

/** The repeat choice: none drops the rule; another frequency keeps interval and end rule. */
export function setRepeat(draft: EventDraft, freq: Recurrence['freq'] | 'none'): EventDraft {
  if (freq === 'none') return { ...draft, recurrence: null };
  const old = draft.recurrence;
  const next: Recurrence = { freq, interval: old?.interval ?? 1 };
  if (old?.until) next.until = old.until;
  if (old?.count != null) next.count = old.count;
  if (old?.exceptions) next.exceptions = old.exceptions;
  if (freq === 'weekly') next.byWeekday = old?.byWeekday?.length ? [...old.byWeekday] : [localDateTime(draft.startDate).getDay()];
  return { ...draft, recurrence: next };
}

export function newEventId(now = Date.now(), random = Math.random): string {
  const tail = Array.from({ length: 4 }, () => Math.floor(random() * 36).toString(36)).join('');
  return `ev-${now.toString(36)}-${tail}`;
}
