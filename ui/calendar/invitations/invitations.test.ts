import { describe, expect, it } from 'vitest';
import { account, mailboxWith, message, person } from '../../model/testkit';
import { event, local } from '../model/testEvents';
import { eventFromMessage, icsOfDataUrl, icsOfMessage, inviteSummary, ownPartstat } from './fromMessage';
import { cancellationBody, icsAttachment, invitationBody, invitationDraft, invitationSubject, replyBody } from './mail';
import { parseInvitation } from '../ical/readInvite';

const ics = (extra: string[] = []) =>
  ['BEGIN:VCALENDAR', 'BEGIN:VEVENT', 'UID:u-1', 'DTSTART:20260115T090000Z', 'SUMMARY:', ...extra, 'END:VEVENT', 'END:VCALENDAR'].join('\r\n');
const b64 = (text: string) => Buffer.from(text, 'utf8').toString('base64');

describe('the calendar file of a message', () => {
  it.each([
    ['base64 data URL', `data:text/calendar;charset=utf-8;base64,${b64('BEGIN:VCALENDAR ñ')}`, 'BEGIN:VCALENDAR ñ'],
    ['percent-encoded data URL', 'data:text/calendar,BEGIN%3AVCALENDAR', 'BEGIN:VCALENDAR'],
    ['broken percent-encoding', 'data:text/calendar,100%', '100%'],
    ['no comma', 'data:text/calendar;base64', null],
    ['bytes that are no UTF-8', `data:text/calendar;base64,${Buffer.from([0xff, 0xfe, 0x41]).toString('base64')}`, null],
    ['plain text', 'BEGIN:VCALENDAR', 'BEGIN:VCALENDAR'],
  ])('%s', (_name, data, text) => {
    expect(icsOfDataUrl(data)).toBe(text);
  });

  it('takes the first calendar attachment by type or name, after the sample invite', () => {
    const file = (name: string, mime: string, text: string) => ({ id: name, name, mime, size: 1, kind: 'doc' as const, file: `data:x;base64,${b64(text)}` });
    expect(icsOfMessage(message('a', { attachments: [file('a.pdf', 'application/pdf', 'no'), file('INVITE.ICS', 'application/octet-stream', 'yes')] }))).toBe(
      'yes',
    );
    expect(icsOfMessage(message('a', { attachments: [file('x', 'Text/Calendar; method=REQUEST', 'type')] }))).toBe('type');
    expect(
      icsOfMessage(message('a', { invite: { title: 't', start: '', end: '', location: '', ics: 'own' }, attachments: [file('x.ics', 'text/calendar', 'no')] })),
    ).toBe('own');
    expect(icsOfMessage(message('a'))).toBeNull();
  });

  it('summarises the invitation, the subject standing in for an empty title', () => {
    const m = message('a', { subject: 'Asunto', invite: { title: 'Muestra', start: 's', end: 'e', location: 'l', ics: ics(['LOCATION:Sala']) } });
    expect(inviteSummary(m)).toEqual({ title: 'Asunto', start: '2026-01-15T09:00:00.000Z', end: '2026-01-15T10:00:00.000Z', location: 'Sala' });
    expect(inviteSummary(message('b', { invite: { title: 'Muestra', start: 's', end: 'e', location: 'l' } }))).toEqual({
      title: 'Muestra',
      start: 's',
      end: 'e',
      location: 'l',
    });
    expect(inviteSummary(message('c'))).toBeNull();
  });

  it('reads the own answer by folded address', () => {
    const parsed = parseInvitation(ics(['ATTENDEE;PARTSTAT=TENTATIVE:mailto:jose@example.test']));
    expect(ownPartstat(parsed, 'JOSÉ@example.test')).toBe('tentative');
    expect(ownPartstat(parsed, 'otro@example.test')).toBe('invited');
    expect(ownPartstat(parseInvitation(ics(['STATUS:CANCELLED'])), 'jose@example.test')).toBe('declined');
    expect(ownPartstat(null, 'jose@example.test')).toBe('declined');
  });

  it('makes an event from the sample invite, with a meeting found in the text', () => {
    const m = message('m9', {
      preview: 'Nos vemos',
      body: ['Enlace: https://zoom.us/j/123).'],
      invite: { title: 'Café', start: local(2026, 2, 1, 10), end: local(2026, 2, 1, 11), location: 'Bar' },
    });
    expect(eventFromMessage(m, 'var(--wax)')).toMatchObject({
      id: 'ev-from-m9',
      title: 'Café',
      allDay: false,
      attendees: [m.from],
      status: 'invited',
      reminder: 10,
      meeting: { provider: 'zoom', url: 'https://zoom.us/j/123', code: '123' },
    });
    expect(eventFromMessage(message('n'), 'x')).toBeNull();
  });

  it('leaves the own address and repeats out of the attendees', () => {
    const text = ics(['ATTENDEE:mailto:yo@example.test', 'ATTENDEE:mailto:bo@example.test', 'ATTENDEE;CN=Bo:mailto:BO@example.test']);
    const ev = eventFromMessage(message('m', { invite: { title: '', start: '', end: '', location: '', ics: text } }), 't', 'Yo@Example.test')!;
    expect(ev.attendees.map((p) => p.email)).toEqual(['bo@example.test']);
    expect(ev).toMatchObject({ id: 'ev-u-1', icsUid: 'u-1', reminders: [10], sequence: 0 });
  });
});

describe('the mail of an invitation', () => {
  const ev = event({ title: 'Revisión', location: 'Sala 2', meeting: { provider: 'zoom', url: 'https://zoom.us/j/1' }, description: 'Traer datos' });

  it('words the subject in Spanish whatever the language', () => {
    expect([invitationSubject(ev), invitationSubject(ev, true)]).toEqual(['Invitación: Revisión', 'Cancelado: Revisión']);
  });

  it.each([
    [
      'es',
      [
        'Te invito a «Revisión».',
        'Cuándo: ',
        'Dónde: Sala 2',
        'Reunión: https://zoom.us/j/1',
        '',
        'Traer datos',
        'La invitación va adjunta: abrila para aceptar o proponer otra fecha.',
      ],
    ],
    [
      'en',
      [
        'You are invited to “Revisión”.',
        'When: ',
        'Where: Sala 2',
        'Meeting: https://zoom.us/j/1',
        '',
        'Traer datos',
        'The invitation is attached: open it to accept or propose another time.',
      ],
    ],
  ] as const)('writes the body in %s', (language, expected) => {
    const lines = invitationBody(ev, language).split('\n');
    expect(lines.map((l, i) => (i === 1 ? l.slice(0, expected[1].length) : l))).toEqual(expected);
    expect(lines[1].length).toBeGreaterThan(expected[1].length + 5);
  });

  it('leaves out empty lines and the time of an all-day event', () => {
    const day = event({ title: 'Feria', allDay: true, start: local(2026, 3, 10), end: local(2026, 3, 11) });
    const body = invitationBody(day, 'es').split('\n');
    expect(body).toHaveLength(3);
    expect(body[1]).not.toMatch(/\d{1,2}:\d{2}/);
  });

  it('words cancellations and answers', () => {
    expect(cancellationBody(ev, 'es')).toBe('Cancelo «Revisión». La cancelación va adjunta.');
    expect(cancellationBody(ev, 'en')).toBe('“Revisión” is cancelled. The cancellation is attached.');
    expect(replyBody(ev, 'tentative', 'es')).toBe('Por ahora puedo ir, pero no lo confirmo.\n\nRevisión');
    expect(replyBody(ev, 'declined', 'en')).toBe('I cannot attend.\n\nRevisión');
  });

  it('attaches the file with its UTF-8 size and a base64 data URL', () => {
    const file = icsAttachment('ñ', 'invitacion.ics');
    expect(file).toEqual({
      name: 'invitacion.ics',
      size: 2,
      kind: 'doc',
      mime: 'text/calendar; charset=utf-8',
      data: 'data:text/calendar;charset=utf-8;base64,w7E=',
    });
  });

  it.each([
    ['BEGIN:VCALENDAR\r\nMETHOD:REPLY\r\nEND:VCALENDAR\r\n', 'text/calendar; charset=utf-8; method=REPLY'],
    ['BEGIN:VCALENDAR\nMETHOD:request\nEND:VCALENDAR\n', 'text/calendar; charset=utf-8; method=REQUEST'],
    ['BEGIN:VCALENDAR\r\nMETHOD:CANCEL\r\nEND:VCALENDAR', 'text/calendar; charset=utf-8; method=CANCEL'],
    ['BEGIN:VCALENDAR\r\nX-NOTE:METHOD:REPLY\r\nEND:VCALENDAR', 'text/calendar; charset=utf-8'],
  ])('names the calendar method in the part type: %j', (text, mime) => {
    expect(icsAttachment(text, 'respuesta.ics').mime).toBe(mime);
  });

  it('drafts to every address, the calendar file first; none without recipients', () => {
    const mailbox = mailboxWith([], { accounts: [account('acc-1'), account('acc-2')] });
    const extra = { name: 'plano.pdf', size: 3, kind: 'pdf' as const, mime: 'application/pdf' };
    const draft = invitationDraft(mailbox, 'X', {
      to: ['a@x.es', 'b@x.es'],
      subject: 's',
      body: 'b',
      name: 'invitacion.ics',
      accountId: 'acc-2',
      attachments: [extra],
    })!;
    expect(draft).toMatchObject({ accountId: 'acc-2', to: 'a@x.es, b@x.es', cc: '', bcc: '', subject: 's', body: 'b', inline: [] });
    expect(draft.attachments.map((a) => a.name)).toEqual(['invitacion.ics', 'plano.pdf']);
    expect(invitationDraft(mailbox, 'X', { to: [], subject: 's', body: 'b', name: 'n' })).toBeNull();
    expect(invitationDraft(mailbox, 'X', { to: [person('a@x.es').email], subject: 's', body: 'b', name: 'n', accountId: 'gone' })?.accountId).toBe('acc-1');
  });
});
