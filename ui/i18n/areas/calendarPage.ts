// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {
  'settings.calendarHolidaysCredit': 'Los feriados públicos vienen de Nager.Date, con licencia MIT.',
};
export const en: Readonly<Record<string, string>> = {
  'settings.calendarHolidaysCredit': 'Public holidays come from Nager.Date, under the MIT licence.',
};
