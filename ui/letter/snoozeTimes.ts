// The letter's four snooze times, computed in local time when the menu opens.

export interface SnoozeTime {
  id: 'later' | 'tomorrow' | 'weekend' | 'next-week';
  labelKey: string;
  until: Date;
}

const SATURDAY = 6;

function dayAt(from: Date, days: number, hours: number): Date {
  const d = new Date(from);
  d.setDate(d.getDate() + days);
  d.setHours(hours, 0, 0, 0);
  return d;
}

export function letterSnoozeTimes(now: Date): SnoozeTime[] {
  const later = new Date(now);
  later.setHours(now.getHours() + 4, 0, 0, 0);
  const toSaturday = (SATURDAY - now.getDay() + 7) % 7 || 7;
  return [
    { id: 'later', labelKey: 'menu.snoozeLater', until: later },
    { id: 'tomorrow', labelKey: 'menu.snoozeTomorrow', until: dayAt(now, 1, 8) },
    { id: 'weekend', labelKey: 'menu.snoozeWeekend', until: dayAt(now, toSaturday, 9) },
    { id: 'next-week', labelKey: 'menu.snoozeNextWeek', until: dayAt(now, 7, 8) },
  ];
}
