// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {
  'settings.notifySampleTitle': 'Revisión del sprint',
  'settings.notifySamplePreview': 'Cerré los pendientes. Quedan tres puntos para el jueves.',
};
export const en: Readonly<Record<string, string>> = {
  'settings.notifySampleTitle': 'Sprint review',
  'settings.notifySamplePreview': 'I closed the open items. Three points are left for Thursday.',
};
