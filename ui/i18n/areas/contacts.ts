// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {
  'settings.gathering': 'Juntando los adjuntos: {done} de {total}',
  'settings.workCancelled': 'Cancelado: no se escribió ningún archivo',
  'settings.writingFile': 'Escribiendo el archivo…',
  'contacts.count': '{n} contactos',
  'contacts.countOne': '1 contacto',
  'contacts.importing': 'Importando…',
  'contacts.exportSelection': 'Exportar los elegidos',
  'contacts.exportThis': 'Exportar este contacto',
  'contacts.direction': 'Dirección del orden',
};
export const en: Readonly<Record<string, string>> = {
  'settings.gathering': 'Gathering attachments: {done} of {total}',
  'settings.workCancelled': 'Cancelled: no file was written',
  'settings.writingFile': 'Writing the file…',
  'contacts.count': '{n} contacts',
  'contacts.countOne': '1 contact',
  'contacts.importing': 'Importing…',
  'contacts.exportSelection': 'Export the chosen ones',
  'contacts.exportThis': 'Export this contact',
  'contacts.direction': 'Sort direction',
};
