// Name pieces shared by the contacts files.

/** "Ana María Pérez" → given "Ana María", family "Pérez"; one word is all given name. */
export function splitFullName(name: string): { given: string; family: string } {
  const text = name.trim();
  const cut = text.lastIndexOf(' ');
  if (cut < 0) return { given: text, family: '' };
  return { given: text.slice(0, cut).trim(), family: text.slice(cut + 1).trim() };
}

/** A label read from a file's type, in the interface language. */
export function labelOfType(type: string, language: 'es' | 'en' = 'es'): string {
  const t = type.toLowerCase();
  const es = language === 'es';
  if (t.includes('cell') || t.includes('mobile')) return es ? 'Móvil' : 'Mobile';
  if (t.includes('home')) return es ? 'Casa' : 'Home';
  if (t.includes('work')) return es ? 'Trabajo' : 'Work';
  if (t.includes('fax')) return 'Fax';
  if (t.includes('main') || t.includes('pref')) return es ? 'Principal' : 'Main';
  return es ? 'Otro' : 'Other';
}
