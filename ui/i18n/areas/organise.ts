// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {
  'rules.name': 'Nombre de la regla',
  'rules.save': 'Guardar regla',
  'rules.valuePlaceholder': 'valor',
};
export const en: Readonly<Record<string, string>> = {
  'rules.name': 'Rule name',
  'rules.save': 'Save rule',
  'rules.valuePlaceholder': 'value',
};
