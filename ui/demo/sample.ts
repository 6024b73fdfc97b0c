// The demonstration mailbox: deterministic for a given anchor and number of days.
import { builtinStamps, defaultLabels } from '../model/catalog';
import { newMessage, type MessageFields } from '../model/messageRecord';
import { defaultSettings } from '../model/settings';
import type { Account, Attachment, Bundle, Event, Folder, Mailbox, Message, Person, Priority, ReplyKind, Rule } from '../model/types';
import { hueOf } from '../shared/fnv';
import { audioArt, documentArt, pictureArt, videoArt } from './art';
import {
  newsletterDomain,
  owner,
  sampleAccountData,
  sampleEventTemplates,
  samplePeople,
  sampleTemplates,
  type Category,
  type SampleAttachmentTemplate,
  type SampleCorrespondent,
} from './people';

/** mulberry32, seeded with a fixed number: every run draws the same sequence. */
export function seededRandom(seed = 20261014): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function samplePerson(c: { name: string; address: string }): Person {
  return { id: `c-${c.address}`, name: c.name, email: c.address, hue: hueOf(c.address) };
}

export function sampleThreadKey(subject: string): string {
  return subject
    .replace(/^\s*(?:re|fwd|fw|rv|r)\s*:/i, '')
    .trim()
    .toLowerCase();
}

const threadIdOf = (subject: string) =>
  `th-${sampleThreadKey(subject)
    .replace(/[^a-z0-9]+/g, '-')
    .slice(0, 40)}`;

export function sampleDispatch(message: Pick<Message, 'id' | 'unread' | 'isNewsletter' | 'stamps'>): ReplyKind | undefined {
  if (message.unread || message.isNewsletter || message.stamps?.includes('stamp-spam')) return undefined;
  const n = hueOf(`dispatch-${message.id}`) % 100;
  if (n >= 6) return undefined;
  return (['forward', 'reply-all', 'reply'] as const)[n % 3];
}

export function sampleEventImportance(title: string): Priority {
  const t = title.toLowerCase();
  if (/cierre|entrega|cliente/.test(t)) return 'urgent';
  if (/diseño|entrevista|revisión|sincronización/.test(t)) return 'high';
  if (/café|almuerzo|gimnasio/.test(t)) return 'low';
  return 'normal';
}

export function sampleEventReminder(start: Date, now = Date.now()): { reminder?: number } {
  return start.getTime() - now > 30 * 60_000 ? { reminder: 10 } : {};
}

const escapeHtml = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

export function newsletterHtml(messageId: string, paragraphs: readonly string[]): string {
  const site = `https://${newsletterDomain}`;
  return [
    '<div style="font-size:14px;line-height:1.6;color:#23262f">',
    `<img src="${site}/img/cabecera.png" width="520" alt="">`,
    ...paragraphs.map((p) => `<p style="margin:0 0 12px">${escapeHtml(p)}</p>`),
    '<hr style="border:0;border-top:1px solid #ddd">',
    `<p style="font-size:11px;color:#777">Recibís este correo porque te suscribiste. <a href="${site}/baja?m=${messageId}">Cancelar la suscripción</a></p>`,
    `<img src="${site}/t/abrio.gif?m=${messageId}" width="1" height="1" alt="">`,
    '</div>',
  ].join('\n');
}

/** Remote pictures in a message's HTML (the trackers the view blocks). */
export function countRemotePictures(html: string | undefined): number {
  return html ? (html.match(/<img\b[^>]*\bsrc\s*=\s*["']?https?:/gi) ?? []).length : 0;
}

export function sampleAttachment(t: SampleAttachmentTemplate, index: number, messageId: string): Attachment {
  const id = `att-${messageId}-${index}`;
  const art: Record<string, (key: string) => string> = {
    pdf: (k) => documentArt(k, 200, 260),
    doc: (k) => documentArt(k, 200, 260),
    sheet: (k) => documentArt(k, 200, 260),
    slide: (k) => documentArt(k, 200, 260),
    video: (k) => videoArt(k, 400, 240),
    audio: (k) => audioArt(k, 240, 240),
    image: (k) => pictureArt(k, 560, 360),
  };
  const preview = t.preview ?? art[t.kind]?.(id);
  return { id, name: t.name, mime: t.mime, size: t.size, kind: t.kind, meta: t.meta, ...(preview ? { preview } : {}) };
}

export function sampleAccounts(): Account[] {
  return sampleAccountData.map((a) => ({ ...a }));
}

export const sampleBundles: readonly Bundle[] = [
  { id: 'bun-news', name: 'Boletines', kind: 'newsletter' },
  { id: 'bun-invoices', name: 'Facturas', kind: 'invoice' },
  { id: 'bun-travel', name: 'Viajes', kind: 'travel' },
  { id: 'bun-orders', name: 'Pedidos', kind: 'order' },
  { id: 'bun-social', name: 'Social', kind: 'social' },
];

export function sampleRules(): Rule[] {
  return [
    {
      id: 'rule-1',
      name: 'Facturas',
      enabled: true,
      conditions: [{ field: 'subject', op: 'contains', value: 'factura' }],
      actions: [{ kind: 'label', value: 'lab-invoices' }],
    },
    {
      id: 'rule-2',
      name: 'Compilaciones rotas',
      enabled: true,
      conditions: [{ field: 'subject', op: 'contains', value: 'Run failed' }],
      actions: [{ kind: 'label', value: 'lab-urgent' }, { kind: 'star' }],
    },
    {
      id: 'rule-3',
      name: 'Boletines al archivo',
      enabled: true,
      conditions: [{ field: 'from', op: 'contains', value: newsletterDomain }],
      actions: [{ kind: 'archive' }],
    },
    {
      id: 'rule-4',
      name: 'Destacar adjuntos',
      enabled: false,
      conditions: [{ field: 'has-attachment', op: 'is', value: 'true' }],
      actions: [{ kind: 'star' }],
    },
    {
      id: 'rule-5',
      name: 'Promociones',
      enabled: false,
      conditions: [{ field: 'from', op: 'contains', value: 'promo' }],
      actions: [{ kind: 'stamp', value: 'stamp-spam' }, { kind: 'archive' }],
    },
  ];
}

const bundleOf: Partial<Record<Category, string>> = {
  newsletter: 'bun-news',
  billing: 'bun-invoices',
  travel: 'bun-travel',
  order: 'bun-orders',
  social: 'bun-social',
};

function labelsOf(category: Category, subject: string, priority: Priority): string[] {
  if (category === 'spam') return [];
  const labels: string[] = [];
  if (category === 'billing' || category === 'order') labels.push('lab-invoices');
  if (category === 'client') labels.push('lab-clients');
  if (category === 'travel') labels.push('lab-travel');
  if (priority === 'urgent') labels.push('lab-urgent');
  if (category === 'work' && /diseño/i.test(subject)) labels.push('lab-design');
  return labels;
}

const me: Person = { id: 'me', name: owner.name, email: owner.workAddress, hue: 210 };
const pad = (n: number, width = 2) => String(n).padStart(width, '0');
const atTime = (day: Date, h: number, m = 0, s = 0) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), h, m, s, 0);
const plusDays = (day: Date, n: number) =>
  new Date(day.getFullYear(), day.getMonth(), day.getDate() + n, day.getHours(), day.getMinutes(), day.getSeconds(), day.getMilliseconds());
const localDay = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const basicLocal = (d: Date) => `${localDay(d).replace(/-/g, '')}T${pad(d.getHours())}${pad(d.getMinutes())}00`;
const basicUtc = (d: Date) =>
  d
    .toISOString()
    .replace(/[-:]/g, '')
    .replace(/\.\d{3}/, '');

function baseMessage(over: MessageFields): Message {
  return newMessage({ to: [me], ...over });
}

export function sampleMailbox({ days = 21, anchor = new Date() }: { days?: number; anchor?: Date } = {}): Mailbox {
  const r = seededRandom();
  const end = atTime(anchor, 23, 59);
  const startOfToday = atTime(anchor, 0);
  const tomorrow = plusDays(startOfToday, 1);
  const messages: Message[] = [];
  const seenSubjects = new Set<string>();
  const threadFolder = new Map<string, Folder>();
  let spamThreads = 0;
  let newsletterThreads = 0;
  let running = 0;

  for (let d = 0; d < days; d++) {
    const day = plusDays(end, -d);
    const weekend = day.getDay() === 0 || day.getDay() === 6;
    const count = weekend ? 1 + Math.floor(3 * r()) : 4 + Math.floor(9 * r());
    for (let k = 0; k < count; k++) {
      const who = samplePeople[Math.floor(27 * r())];
      const templates = sampleTemplates[who.category];
      const template = templates[who.prefer !== undefined ? who.prefer % templates.length : Math.floor(templates.length * r())];
      let hour: number;
      if (weekend) hour = 10 + Math.floor(9 * r());
      else hour = r() < 0.78 ? 8 + Math.floor(11 * r()) : Math.floor(24 * r());
      const minutes = Math.floor(60 * r());
      const seconds = Math.floor(60 * r());
      let time = atTime(day, hour, minutes, seconds);
      if (time > anchor) {
        const back = new Date(anchor.getTime() - (((d + 1) * 137 + (k + 1) * 61) % 3_600_000));
        time = back > startOfToday ? back : startOfToday;
      }
      const threadId = threadIdOf(template.subject);
      const reply = seenSubjects.has(template.subject);
      seenSubjects.add(template.subject);
      const subject = reply ? `Re: ${template.subject}` : template.subject;
      const body = reply ? ['Hola de nuevo,', ...template.body.slice(1)] : [...template.body];
      const id = `msg-${pad(++running, 4)}`;
      const unread = r() < (d <= 1 ? 0.55 : 0.12);
      const starred = r() < 0.1;

      const inviteDays = 1 + Math.floor(5 * r());
      const inviteHour = 10 + Math.floor(7 * r());
      const inviteLength = 1 + Math.floor(2 * r());
      let invite: Message['invite'];
      if (who.category === 'work' && /reunión|sprint|revisamos/i.test(template.subject)) {
        let start = atTime(plusDays(time, inviteDays), inviteHour);
        while (start < tomorrow) start = plusDays(start, 1);
        const stop = new Date(start.getTime() + inviteLength * 3_600_000);
        invite = { title: template.subject, start: start.toISOString(), end: stop.toISOString(), location: 'Sala grande / Meet' };
      }

      const bulk = who.category === 'newsletter' || who.category === 'spam';
      const boardLane = bulk ? 'archived' : r() < 0.24 ? 'to-reply' : 'pending';
      const cc = r() < 0.18 ? [samplePerson(samplePeople[Math.floor(27 * r())])] : [];

      const threadKey = `${who.account}\0${threadId}`;
      if (bulk) r();
      let folder = threadFolder.get(threadKey);
      if (!folder) {
        if (who.category === 'spam') folder = spamThreads++ % 2 === 0 ? 'inbox' : 'spam';
        else if (who.category === 'newsletter') folder = newsletterThreads++ % 2 === 0 ? 'inbox' : 'archive';
        else folder = 'inbox';
        threadFolder.set(threadKey, folder);
      }
      const html = who.category === 'newsletter' ? newsletterHtml(id, body) : undefined;
      if (bulk) r();

      const priority: Priority = who.category === 'spam' ? 'low' : template.priority;
      const message: Message = baseMessage({
        id,
        accountId: who.account,
        threadId,
        from: samplePerson(who),
        cc,
        ...(who.replyTo ? { replyTo: [samplePerson(who.replyTo)] } : {}),
        subject,
        preview: template.preview,
        body,
        ...(html ? { html } : {}),
        date: time.toISOString(),
        unread,
        starred,
        priority,
        folder,
        labels: labelsOf(who.category, template.subject, template.priority),
        attachments: (template.attachments ?? []).map((a, i) => sampleAttachment(a, i, id)),
        boardLane,
        trackingBlocked: countRemotePictures(html),
        isNewsletter: who.category === 'newsletter',
        ...(bundleOf[who.category] ? { bundleId: bundleOf[who.category] } : {}),
        ...(who.category === 'spam' ? { stamps: ['stamp-spam'] } : {}),
        ...(invite ? { invite } : {}),
      });
      const dispatch = sampleDispatch(message);
      messages.push(dispatch ? { ...message, dispatch } : message);
    }
  }

  const todayIso = startOfToday.toISOString().slice(0, 10);
  if (!messages.some((m) => m.folder === 'inbox' && new Date(m.date) >= startOfToday)) {
    const who = samplePeople[0];
    const template = sampleTemplates.work[hueOf(`today-${todayIso}`) % 4];
    const at = new Date(Math.max(startOfToday.getTime(), anchor.getTime() - 20 * 60_000));
    messages.push(
      baseMessage({
        id: `msg-today-${todayIso}`,
        accountId: who.account,
        threadId: threadIdOf(template.subject),
        from: samplePerson(who),
        subject: template.subject,
        preview: template.preview,
        body: [...template.body],
        date: at.toISOString(),
        unread: true,
        priority: template.priority,
      }),
    );
  }

  messages.push(...showcaseMessages(startOfToday), ...scheduledMessages(startOfToday, anchor));
  messages.sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));

  const events = sampleEvents(r, end, tomorrow);
  assignBoxes(messages);

  return {
    accounts: sampleAccounts(),
    contacts: samplePeople.map(samplePerson),
    messages,
    labels: defaultLabels.map((l) => ({ ...l })),
    bundles: sampleBundles.map((b) => ({ ...b })),
    events,
    rules: sampleRules(),
    stamps: builtinStamps.map((s) => ({ ...s, ...(s.match ? { match: { ...s.match } } : {}) })),
    boxes: [
      { id: 'box-1', name: 'Facturas', tone: 'kraft', labelStyle: 'ficha', at: { x: 12, y: 12 }, seenAt: '' },
      { id: 'box-2', name: 'Clientes', tone: 'oliva', labelStyle: 'maquina', at: { x: 12, y: 160 }, seenAt: '' },
    ],
    settings: { ...defaultSettings },
  };
}

function invitationCalendar(sent: Date, start: Date, end: Date, organiser: SampleCorrespondent, colleague: SampleCorrespondent): string {
  const link = 'https://teams.example/l/meetup-join/planificacion';
  return [
    'BEGIN:VCALENDAR',
    'VERSION:2.0',
    'PRODID:-//Estudio Sur//Pelmora//ES',
    'CALSCALE:GREGORIAN',
    'METHOD:REQUEST',
    'BEGIN:VEVENT',
    'UID:planificacion-semanal@estudiosur.example',
    `DTSTAMP:${basicUtc(sent)}`,
    `DTSTART:${basicLocal(start)}`,
    `DTEND:${basicLocal(end)}`,
    'RRULE:FREQ=WEEKLY;COUNT=4',
    'SUMMARY:Planificación semanal',
    'DESCRIPTION:Repasamos prioridades de la semana.',
    'LOCATION:Sala grande',
    `ORGANIZER;CN=${organiser.name}:mailto:${organiser.address}`,
    `ATTENDEE;CN=${owner.name};PARTSTAT=NEEDS-ACTION:mailto:${owner.workAddress}`,
    `ATTENDEE;CN=${colleague.name};PARTSTAT=ACCEPTED:mailto:${colleague.address}`,
    `X-MICROSOFT-SKYPETEAMSMEETINGURL:${link}`,
    'STATUS:CONFIRMED',
    'END:VEVENT',
    'END:VCALENDAR',
  ].join('\r\n');
}

function showcaseMessages(startOfToday: Date): Message[] {
  const [organiser, colleague, third] = samplePeople;
  const client = samplePeople[5];
  const yesterday = plusDays(startOfToday, -1);
  const twoBefore = plusDays(startOfToday, -2);
  const inviteAt = atTime(twoBefore, 11, 20);
  const meetingStart = atTime(plusDays(startOfToday, 2), 9);
  const meetingEnd = atTime(plusDays(startOfToday, 2), 10);
  const ics = invitationCalendar(inviteAt, meetingStart, meetingEnd, organiser, colleague);
  const link = 'https://teams.example/l/meetup-join/planificacion';
  const signer = (c: SampleCorrespondent) => `${c.name} <${c.address}>`;
  const key = 'A1B2C3D4E5F60718';
  return [
    baseMessage({
      id: 'msg-invite-planning',
      accountId: 'acc-work',
      threadId: 'th-planificacion-semanal',
      from: samplePerson(organiser),
      subject: 'Invitación: Planificación semanal',
      preview: 'Te invito a la planificación semanal de los lunes.',
      body: ['Hola Lucía,', 'Te invito a la planificación semanal.', `Unirse a la reunión: ${link}`],
      date: inviteAt.toISOString(),
      unread: true,
      attachments: [
        {
          id: 'att-msg-invite-planning-0',
          name: 'invitacion-planificacion.ics',
          mime: 'text/calendar',
          kind: 'other',
          size: ics.length,
          file: `data:text/calendar;charset=utf-8,${encodeURIComponent(ics)}`,
        },
      ],
      invite: { title: 'Planificación semanal', start: meetingStart.toISOString(), end: meetingEnd.toISOString(), location: 'Sala grande', ics },
    }),
    baseMessage({
      id: 'msg-amenaza',
      accountId: 'acc-work',
      threadId: 'th-factura-vencida-5809',
      from: {
        id: 'c-cobranzas@estudiosur-pagos.example',
        name: 'Cobranzas',
        email: 'cobranzas@estudiosur-pagos.example',
        hue: hueOf('cobranzas@estudiosur-pagos.example'),
      },
      subject: 'Factura vencida 5809: último aviso',
      preview: 'Adjuntamos la factura vencida para su pago inmediato.',
      body: ['Estimada,', 'Adjuntamos la factura vencida para su pago inmediato.'],
      date: atTime(yesterday, 9, 12).toISOString(),
      unread: true,
      priority: 'high',
      attachments: [
        {
          id: 'att-msg-amenaza-0',
          name: 'factura-5809.pdf.exe',
          mime: 'application/octet-stream',
          size: 92_416,
          kind: 'other',
          scan: { level: 'threat', engine: 'amsi', threat: 'Trojan:Win32/Facturador.A', at: atTime(yesterday, 9, 12).toISOString() },
        },
      ],
    }),
    baseMessage({
      id: 'msg-firmado',
      accountId: 'acc-work',
      threadId: 'th-minuta-firmada',
      from: samplePerson(organiser),
      subject: 'Minuta firmada de la reunión',
      preview: 'Va la minuta con mi firma.',
      body: ['Va la minuta con mi firma.'],
      date: atTime(yesterday, 15, 40).toISOString(),
      unread: true,
      signature: {
        state: 'valid',
        signer: signer(organiser),
        keyId: key,
        fingerprint: `0F1E2D3C4B5A69788796${'A5B4C3D2'}${key}`.slice(-40),
        method: 'inline',
        detail: null,
      },
    }),
    baseMessage({
      id: 'msg-firma-rota',
      accountId: 'acc-work',
      threadId: 'th-contrato-revisado',
      from: samplePerson(client),
      subject: 'Contrato revisado',
      preview: 'Te mando el contrato con los cambios.',
      body: ['Te mando el contrato con los cambios.'],
      date: atTime(twoBefore, 11, 25).toISOString(),
      priority: 'high',
      signature: {
        state: 'invalid',
        signer: signer(client),
        keyId: '9F8E7D6C5B4A3928',
        fingerprint: '11223344556677889900AABB9F8E7D6C5B4A3928',
        method: 'inline',
        detail: null,
      },
    }),
    baseMessage({
      id: 'msg-cifrado',
      accountId: 'acc-work',
      threadId: 'th-claves-del-servidor',
      from: samplePerson(third),
      subject: 'Claves del servidor',
      preview: '',
      body: [],
      date: atTime(yesterday, 18, 5).toISOString(),
      unread: true,
      signature: { state: 'encrypted', signer: null, keyId: null, fingerprint: null, method: null, detail: null },
    }),
  ];
}

function scheduledMessages(startOfToday: Date, anchor: Date): Message[] {
  const items = [
    {
      key: 'presupuesto',
      days: 1,
      h: 9,
      m: 15,
      to: samplePeople[4],
      subject: 'Presupuesto actualizado',
      body: ['Hola Julián,', 'Te paso el presupuesto actualizado.'],
    },
    { key: 'resumen', days: 3, h: 8, m: 40, to: samplePeople[0], subject: 'Resumen de la semana', body: ['Martín,', 'Va el resumen de lo que hicimos.'] },
  ];
  return items.map((item) => {
    const at = atTime(plusDays(startOfToday, item.days), item.h, item.m);
    const account = sampleAccountData.find((a) => a.id === item.to.account) ?? sampleAccountData[1];
    return baseMessage({
      id: `msg-scheduled-${item.key}-${localDay(at)}`,
      accountId: account.id,
      threadId: threadIdOf(item.subject),
      from: { id: `me-${account.id}`, name: account.fromName || account.name, email: account.email, hue: hueOf(account.email) },
      to: [samplePerson(item.to)],
      subject: item.subject,
      preview: item.body[1],
      body: item.body,
      date: anchor.toISOString(),
      unread: true,
      folder: 'outbox',
      boardLane: 'archived',
      sendAt: at.toISOString(),
    });
  });
}

function sampleEvents(r: () => number, end: Date, tomorrow: Date): Event[] {
  const events: Event[] = [];
  const firstThree = samplePeople.slice(0, 3).map(samplePerson);
  const make = (id: string, day: Date, t: (typeof sampleEventTemplates)[number], attendees: Person[], status: Event['status']): Event => {
    const start = atTime(day, t.hour);
    const stop = new Date(start.getTime() + t.duration * 3_600_000);
    const casual = /café|almuerzo|gimnasio/i.test(t.title);
    return {
      id,
      accountId: 'acc-work',
      title: t.title,
      start: start.toISOString(),
      end: stop.toISOString(),
      allDay: false,
      ...(casual ? {} : { location: 'Meet' }),
      attendees,
      tint: t.tint,
      importance: sampleEventImportance(t.title),
      status,
      ...sampleEventReminder(start),
    };
  };
  for (let offset = -7; offset <= 20; offset++) {
    const day = plusDays(end, offset);
    const weekend = day.getDay() === 0 || day.getDay() === 6;
    const count = weekend ? (r() < 0.4 ? 1 : 0) : 1 + Math.floor(3 * r());
    for (let i = 0; i < count; i++) {
      const t = sampleEventTemplates[Math.floor(8 * r())];
      const attendees = firstThree.slice(0, 1 + Math.floor(3 * r()));
      const status = r() < 0.8 ? 'accepted' : 'tentative';
      events.push(make(`ev-${offset}-${i}-${t.hour}`, day, t, attendees, status));
    }
  }
  const tomorrowDay = localDay(tomorrow);
  if (!events.some((e) => localDay(new Date(e.start)) === tomorrowDay)) {
    const key = `${tomorrow.getFullYear()}-${tomorrow.getMonth()}-${tomorrow.getDate()}`;
    const t = sampleEventTemplates[hueOf(`tomorrow-${key}`) % 8];
    events.push(make(`ev-tomorrow-${key}`, tomorrow, t, firstThree.slice(0, 2), 'accepted'));
  }
  return events.sort((a, b) => (a.start < b.start ? -1 : a.start > b.start ? 1 : 0));
}

function assignBoxes(messages: Message[]): void {
  const assigned = new Set<string>();
  for (const [label, boxId] of [
    ['lab-invoices', 'box-1'],
    ['lab-clients', 'box-2'],
  ] as const) {
    let picked = 0;
    for (const m of messages) {
      if (picked >= 3) break;
      if (!m.labels.includes(label) || assigned.has(m.id)) continue;
      picked++;
      messages.forEach((other, i) => {
        if (other.accountId === m.accountId && other.threadId === m.threadId && !assigned.has(other.id)) {
          assigned.add(other.id);
          messages[i] = { ...other, folder: 'box', boxId };
        }
      });
    }
  }
}
