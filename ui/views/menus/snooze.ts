import type { MenuItem } from './types';

function at(day: Date, hours: number): Date {
  const d = new Date(day);
  d.setHours(hours, 0, 0, 0);
  return d;
}

function addDays(day: Date, n: number): Date {
  const d = new Date(day);
  d.setDate(d.getDate() + n);
  return d;
}

/** The four snooze choices, computed from the given moment in local time. */
export function snoozePresets(now: Date): { id: string; labelKey: string; until: Date }[] {
  const later = new Date(now);
  later.setHours(now.getHours() + 4, 0, 0, 0);
  const saturday = 6;
  const toSaturday = (saturday - now.getDay() + 7) % 7 || 7;
  return [
    { id: 'snooze-0', labelKey: 'menu.snoozeLater', until: later },
    { id: 'snooze-1', labelKey: 'menu.snoozeTomorrow', until: at(addDays(now, 1), 8) },
    { id: 'snooze-2', labelKey: 'menu.snoozeWeekend', until: at(addDays(now, toSaturday), 8) },
    { id: 'snooze-3', labelKey: 'menu.snoozeNextWeek', until: at(addDays(now, 7), 8) },
  ];
}

export function snoozeItem(ids: string[], now: Date): MenuItem {
  const many = ids.length > 1;
  return {
    id: 'snooze',
    labelKey: many ? 'menu.snoozeMany' : 'mail.snooze',
    count: many ? ids.length : undefined,
    icon: 'snooze',
    separatorBefore: true,
    command: { kind: 'none' },
    submenu: snoozePresets(now).map((p) => ({
      id: p.id,
      labelKey: p.labelKey,
      icon: 'snooze',
      command: { kind: 'snooze', ids, until: p.until.toISOString() },
    })),
  };
}
