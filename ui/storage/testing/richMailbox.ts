// A mailbox that carries every kind of field the database must give back.
import { normalizeMailbox, emptyMailbox } from '../../model/mailbox';
import { account, message, person } from '../../model/testkit';
import type { Mailbox, Message } from '../../model/types';

export function richMailbox(): Mailbox {
  const work = account('acc-1', {
    servers: {
      imap: { host: 'imap.x.test', port: 993, security: 'tls', username: '' },
      smtp: { host: 'smtp.x.test', port: 587, security: 'starttls', username: 'me' },
    },
    credentialRef: 'account:acc-1@example.test',
    check: { at: '2026-01-01T00:00:00.000Z', imap: { ok: true, code: 'ok' }, smtp: { ok: false, code: 'auth', detail: 'no' } },
  });
  const home = account('acc-2', { provider: 'pop3', color: '#112233' });
  const shared = { id: 'att-shared', name: 'plan.pdf', mime: 'application/pdf', size: 1234, kind: 'pdf' as const };
  const messages: Message[] = [
    message('imap:acc-1:INBOX:7:42', {
      to: [person('a@x.test', 'A'), person('b@x.test')],
      cc: [person('c@x.test')],
      bcc: [person('d@x.test')],
      replyTo: [person('r@x.test')],
      body: ['Hola', 'Segundo párrafo', ''],
      html: '<p>Hola</p>',
      labels: ['lab-urgent', 'lab-clients'],
      attachments: [
        shared,
        {
          ...shared,
          id: 'att-2',
          name: 'b.png',
          kind: 'image',
          preview: 'data:image/png;base64,AAAA',
          scan: { level: 'clean', engine: 'clamav', at: '2026-01-02T00:00:00.000Z' },
        },
      ],
      inline: [{ id: 'img-1', name: 'logo.png', mime: 'image/png', size: 3, data: 'data:image/png;base64,AAA=', width: 50 }],
      remote: { folder: 'INBOX', uid: 42, uidValidity: 7, inbox: true },
      remotes: [{ folder: 'Archive', uid: 3, uidValidity: 9 }],
      remoteMessageId: 'abc@x.test',
      quote: { text: 'old', from: 'Ana <ana@x.test>', at: 'ayer', subject: 'Re' },
      starred: true,
      unread: false,
      bundleId: 'b-1',
      stamps: ['stamp-spam'],
      trackingBlocked: 3,
      isNewsletter: true,
      priority: 'high',
    }),
    message('draft-1', { folder: 'drafts', attachments: [shared], draftReply: { id: 'imap:acc-1:INBOX:7:42', kind: 'reply' }, body: [''] }),
    message('m-3', { accountId: 'acc-2', folder: 'box', boxId: 'box-1', snoozedUntil: '2026-02-01T00:00:00.000Z', pgp: { armored: 'x', detached: null } }),
  ];
  return normalizeMailbox(
    {
      ...emptyMailbox(),
      accounts: [work, home],
      contacts: [{ id: 'c-ana@x.test', name: 'Ana', email: 'ana@x.test', hue: 10, phones: [{ label: 'Móvil', number: '1' }] }],
      messages,
      bundles: [{ id: 'b-1', name: 'News', kind: 'newsletter' }],
      events: [
        {
          id: 'ev-1',
          accountId: 'acc-1',
          title: 'Cita',
          start: '2026-01-05T10:00:00.000Z',
          end: '2026-01-05T11:00:00.000Z',
          allDay: false,
          attendees: [person('a@x.test')],
          tint: '#abcdef',
          status: 'accepted',
          location: 'Sala',
          recurrence: { freq: 'weekly', interval: 1, byWeekday: [1] },
          attachments: [shared],
        },
        {
          id: 'ev-2',
          accountId: 'acc-2',
          title: 'Otra',
          start: '2026-01-06',
          end: '2026-01-07',
          allDay: true,
          attendees: [],
          tint: 'var(--calendar)',
          status: 'invited',
        },
      ],
      rules: [
        {
          id: 'rule-1',
          name: 'R',
          enabled: true,
          conditions: [{ field: 'from', op: 'contains', value: 'x' }],
          actions: [{ kind: 'label', value: 'lab-urgent' }],
        },
      ],
      signatures: [{ id: 'sig-1', name: 'S', body: 'Saludos', isDefault: true, appendOnReply: false }],
      templates: [{ id: 'tpl-1', name: 'T', subject: 'S', body: 'B {{name}}' }],
      motifs: [{ id: 'motif-x', name: 'X', icon: 'star', tone: 'brass' }],
      boxes: [
        {
          id: 'box-1',
          name: 'Caja',
          tone: 'ocre',
          labelStyle: 'ficha',
          accountId: 'acc-2',
          at: { x: 12, y: 12 },
          seenAt: '2026-01-01T00:00:00.000Z',
          tint: false,
        },
      ],
      settings: { ...emptyMailbox().settings, theme: 'light', futureKey: 1 } as Mailbox['settings'],
    },
    new Date('2026-01-01T00:00:00.000Z'),
  );
}
