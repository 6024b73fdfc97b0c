import { hueOf } from '../../theme/colors';
import type { Mailbox, Message } from '../../model/types';
import { defaultSettings } from '../../model/settings';

const NAMES = [
  'Lucía Ferraro',
  'Martín Quiroga',
  'Sofía Benítez',
  'Tomás Aguirre',
  'Valentina Ríos',
  'Joaquín Paz',
  'Camila Ortega',
  'Diego Salas',
  'Renata Vidal',
  'Bruno Castro',
];
const SUBJECTS = [
  'Presupuesto del trimestre',
  'Reunión del jueves',
  'Fotos del viaje',
  'Factura de marzo',
  'Boletín semanal',
  'Cambios en el contrato',
  'Invitación al estreno',
  'Revisión del diseño',
];

/** A deterministic mailbox of `count` inbox messages over about a year, for the desk benchmark. */
export function bigMailbox(count: number, anchor: Date): Mailbox {
  let seed = 12345;
  const rand = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
  const messages: Message[] = [];
  for (let i = 0; i < count; i++) {
    const name = NAMES[i % NAMES.length];
    const email = `${name.split(' ')[0].toLowerCase()}@ejemplo.com`;
    const date = new Date(anchor.getTime() - Math.floor(rand() * 365 * 86_400_000));
    messages.push({
      id: `m${i}`,
      accountId: i % 3 === 0 ? 'acc-home' : 'acc-work',
      threadId: `th-${i % 4000}`,
      from: { id: email, name, email, hue: hueOf(email) },
      to: [],
      cc: [],
      bcc: [],
      subject: `${SUBJECTS[i % SUBJECTS.length]} ${i}`,
      preview: 'Te paso lo que hablamos para que lo veas con tiempo antes de la reunión.',
      body: ['Te paso lo que hablamos para que lo veas con tiempo.'],
      date: date.toISOString(),
      unread: rand() < 0.3,
      starred: rand() < 0.05,
      priority: rand() < 0.05 ? 'urgent' : rand() < 0.1 ? 'high' : 'normal',
      folder: 'inbox',
      labels: [],
      attachments: [],
      boardLane: 'pending',
      trackingBlocked: 0,
      isNewsletter: i % 11 === 0,
    });
  }
  return {
    accounts: [
      { id: 'acc-work', name: 'Trabajo', email: 'yo@trabajo.com', provider: 'local', color: '#2c4fd6', fromName: 'Yo' },
      { id: 'acc-home', name: 'Personal', email: 'yo@casa.com', provider: 'local', color: '#b5322c', fromName: 'Yo' },
    ],
    contacts: [],
    messages,
    labels: [],
    bundles: [],
    events: [],
    rules: [],
    stamps: [],
    signatures: [],
    templates: [],
    motifs: [],
    boxes: [],
    settings: { ...defaultSettings },
  } as unknown as Mailbox;
}
