// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {
  // Singular forms of counted texts that were shown as "1 anteriores".
  'mail.threadEarlierOne': 'anterior',
  'mail.trackingBlockedOne': 'rastreador bloqueado',
  'account.removeMessagesOne': '1 correo',
  'account.removeEventsOne': '1 evento',
  'account.removeSignaturesOne': '1 firma',
  'search.clear': 'Quitar el filtro',
  'sync.messagesOf': '{done} de {total} mensajes',
};
export const en: Readonly<Record<string, string>> = {
  'mail.threadEarlierOne': 'earlier',
  'mail.trackingBlockedOne': 'tracker blocked',
  'account.removeMessagesOne': '1 message',
  'account.removeEventsOne': '1 event',
  'account.removeSignaturesOne': '1 signature',
  'search.clear': 'Clear the filter',
  'sync.messagesOf': '{done} of {total} messages',
};
