// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {
  'rules.name': 'Nombre de la regla',
  'rules.save': 'Guardar regla',
};
export const en: Readonly<Record<string, string>> = {
  'rules.name': 'Rule name',
  'rules.save': 'Save rule',
};
