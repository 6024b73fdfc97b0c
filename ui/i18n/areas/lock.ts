// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {
  'lock.saveFailed': 'No se pudo guardar el PIN: la aplicación sigue sin PIN.',
  'lock.removeFailed': 'No se pudo quitar el PIN: sigue puesto.',
  'lock.curtain': 'Tapa el correo a la vista; no cifra los datos guardados.',
};
export const en: Readonly<Record<string, string>> = {
  'lock.saveFailed': 'The PIN could not be saved: the app still has no PIN.',
  'lock.removeFailed': 'The PIN could not be removed: it is still set.',
  'lock.curtain': 'It hides your mail from view; it does not encrypt what is stored.',
};
