// Dictionary entries of the PGP keys section, for the Spanish and English dictionaries.
export const pgpKeysTexts = {
  es: {
    'settings.pgpKeys': 'Claves PGP',
    'settings.pgpKeysHint':
      'Con la clave pública de un remitente se comprueba que un correo firmado es suyo. Se guardan en el llavero del sistema; la clave privada no entra acá, porque Pelmora verifica y no firma.',
    'settings.pgpKeyPaste': 'Clave pública',
    'settings.pgpKeyHint': 'Pegá el bloque que empieza con BEGIN PGP PUBLIC KEY BLOCK.',
    'settings.pgpKeyAdd': 'Agregar clave',
    'settings.pgpKeyAdded': 'Clave agregada',
    'settings.pgpKeyList': 'Claves importadas',
    'settings.pgpKeyNone': 'Todavía no hay ninguna clave importada.',
    'settings.pgpKeyRemove': 'Olvidar clave',
    'settings.pgpKeyRemoved': 'Clave olvidada',
    'settings.pgpKeyDesktop': 'Las claves viven en el llavero del sistema: se importan desde el escritorio, no desde el navegador.',
  },
  en: {
    'settings.pgpKeys': 'PGP keys',
    'settings.pgpKeysHint':
      "A sender's public key is what proves a signed message is theirs. They are kept in the system keychain; private keys never come in, because Pelmora verifies and does not sign.",
    'settings.pgpKeyPaste': 'Public key',
    'settings.pgpKeyHint': 'Paste the block that starts with BEGIN PGP PUBLIC KEY BLOCK.',
    'settings.pgpKeyAdd': 'Add key',
    'settings.pgpKeyAdded': 'Key added',
    'settings.pgpKeyList': 'Imported keys',
    'settings.pgpKeyNone': 'No key has been imported yet.',
    'settings.pgpKeyRemove': 'Forget key',
    'settings.pgpKeyRemoved': 'Key forgotten',
    'settings.pgpKeyDesktop': 'Keys live in the system keychain: they are imported from the desktop app, not the browser.',
  },
} as const;
