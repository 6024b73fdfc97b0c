// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {
  'calendar.allDay': 'Todo el día',
  'notify.now': 'ahora',
  'notify.inMinute': 'en 1 minuto',
  'notify.inMinutes': 'en {n} minutos',
  'notify.calendar': 'Calendario',
  'invite.respond': 'Tu respuesta',
  'invite.addToCalendar': 'Añadir al calendario',
  'invite.cancelled': 'Evento cancelado',
  'invite.answered': 'Respuesta enviada',
  'invite.otherOrganizer': 'Ya tenés este evento de otro organizador; ¿reemplazarlo con esta invitación?',
  'invite.replace': 'Reemplazar',
};
export const en: Readonly<Record<string, string>> = {
  'calendar.allDay': 'All day',
  'notify.now': 'now',
  'notify.inMinute': 'in 1 minute',
  'notify.inMinutes': 'in {n} minutes',
  'notify.calendar': 'Calendar',
  'invite.respond': 'Your answer',
  'invite.addToCalendar': 'Add to calendar',
  'invite.cancelled': 'Event cancelled',
  'invite.answered': 'Answer sent',
  'invite.otherOrganizer': 'You already have this event from another organiser; replace it with this invitation?',
  'invite.replace': 'Replace',
};
