// The three sample letters the envelope settings draw so size, paper and ageing show.
import { newMessage } from './messageRecord';
import type { Message } from './types';

const DAY = 86_400_000;

export function previewMessages(now: Date): Message[] {
  const sample = (id: string, name: string, email: string, subject: string, daysAgo: number, unread: boolean, priority: Message['priority']) =>
    newMessage({
      id: `preview-${id}`,
      accountId: 'acc-work',
      threadId: `preview-${id}`,
      from: { id: email, name, email, hue: 210 },
      subject,
      date: new Date(now.getTime() - daysAgo * DAY).toISOString(),
      unread,
      priority,
      preview: '—',
      body: ['—'],
      folder: 'inbox',
      boardLane: 'pending',
    });
  return [
    sample('new', 'Lucía Ferrer', 'lucia@ejemplo.test', 'Planos de la cocina', 0, true, 'normal'),
    sample('week', 'Tomás Ibarra', 'tomas@ejemplo.test', 'Fotos del viaje', 8, false, 'low'),
    sample('old', 'Biblioteca del barrio', 'socios@ejemplo.test', 'Tu carnet vence pronto', 40, false, 'low'),
  ];
}
