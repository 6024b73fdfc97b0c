// The times the schedule popover offers and the warnings it gives.
export function inOneHour(now: Date): Date {
  return new Date(now.getTime() + 3_600_000);
}

export function tomorrowAt8(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 8, 0, 0, 0);
}

/** The next Monday at 09:00; a week ahead when today is Monday. */
export function nextMondayAt9(now: Date): Date {
  const ahead = (8 - now.getDay()) % 7 || 7;
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + ahead, 9, 0, 0, 0);
}

export type ScheduleWarning = 'past' | 'after-hours' | null;

export function scheduleWarning(at: Date, now: Date): ScheduleWarning {
  if (Number.isNaN(at.getTime()) || at.getTime() - now.getTime() < 60_000) return 'past';
  const hour = at.getHours();
  return hour < 8 || hour >= 19 ? 'after-hours' : null;
}

/** The value of a local date-time field ("YYYY-MM-DDTHH:MM"). */
export function localInputValue(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}T${two(date.getHours())}:${two(date.getMinutes())}`;
}
