// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {
  'calendar.railSnoozedEmpty': 'No hay correo sin leer para posponer',
};
export const en: Readonly<Record<string, string>> = {
  'calendar.railSnoozedEmpty': 'No unread mail to snooze',
};
