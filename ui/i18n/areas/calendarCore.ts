// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {
  'invite.cancelled': 'Evento cancelado',
  'invite.answered': 'Respuesta enviada',
  'invite.otherOrganizer': 'Ya tenés este evento de otro organizador; ¿reemplazarlo con esta invitación?',
  'invite.replace': 'Reemplazar',
};
export const en: Readonly<Record<string, string>> = {
  'invite.cancelled': 'Event cancelled',
  'invite.answered': 'Answer sent',
  'invite.otherOrganizer': 'You already have this event from another organiser; replace it with this invitation?',
  'invite.replace': 'Replace',
};
