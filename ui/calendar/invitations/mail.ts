// The mail around an invitation, a cancellation or an answer: subject, text, file and draft.
import type { Draft, DraftAttachment, Event, InlinePart, Mailbox } from '../../model/types';
import { descriptionText } from '../ical/writeIcs';
import type { IcsAnswer } from '../ical/writeIcs';

export type MailLanguage = 'es' | 'en';

export function invitationSubject(event: Pick<Event, 'title'>, cancel = false): string {
  return `${cancel ? 'Cancelado: ' : 'Invitación: '}${event.title}`;
}

function whenText(event: Pick<Event, 'start' | 'allDay'>, language: MailLanguage): string {
  const options: Intl.DateTimeFormatOptions = event.allDay ? { dateStyle: 'full' } : { dateStyle: 'full', timeStyle: 'short' };
  return new Intl.DateTimeFormat(language, options).format(new Date(event.start));
}

export function invitationBody(event: Event, language: MailLanguage): string {
  const description = descriptionText(event);
  const es = language === 'es';
  const lines = [
    es ? `Te invito a «${event.title}».` : `You are invited to “${event.title}”.`,
    `${es ? 'Cuándo: ' : 'When: '}${whenText(event, language)}`,
    event.location?.trim() ? `${es ? 'Dónde: ' : 'Where: '}${event.location.trim()}` : '',
    event.meeting?.url ? `${es ? 'Reunión: ' : 'Meeting: '}${event.meeting.url}` : '',
    description ? `\n${description}` : '',
    es ? 'La invitación va adjunta: abrila para aceptar o proponer otra fecha.' : 'The invitation is attached: open it to accept or propose another time.',
  ];
  return lines.filter(Boolean).join('\n');
}

export function cancellationBody(event: Pick<Event, 'title'>, language: MailLanguage): string {
  return language === 'es' ? `Cancelo «${event.title}». La cancelación va adjunta.` : `“${event.title}” is cancelled. The cancellation is attached.`;
}

const answerSentences: Record<MailLanguage, Record<IcsAnswer, string>> = {
  es: { accepted: 'Acepto la invitación.', tentative: 'Por ahora puedo ir, pero no lo confirmo.', declined: 'No puedo asistir.' },
  en: { accepted: 'I accept the invitation.', tentative: 'I might attend, but I cannot confirm yet.', declined: 'I cannot attend.' },
};

export function replyBody(event: Pick<Event, 'title'>, answer: IcsAnswer, language: MailLanguage): string {
  return `${answerSentences[language][answer]}\n\n${event.title}`;
}

function utf8Base64(text: string): { base64: string; size: number } {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return { base64: btoa(binary), size: bytes.length };
}

/** The calendar part names its METHOD in its type too, as calendars read it (RFC 6047): a reply is read as one. */
export function icsAttachment(text: string, name: string): DraftAttachment {
  const { base64, size } = utf8Base64(text);
  const method = /^METHOD:([A-Za-z-]+)\r?$/m.exec(text)?.[1]?.toUpperCase();
  const mime = `text/calendar; charset=utf-8${method ? `; method=${method}` : ''}`;
  return { name, size, kind: 'doc', mime, data: `data:text/calendar;charset=utf-8;base64,${base64}` };
}

/** The event's own files as they travel with an invitation. */
export function eventAttachments(event: Pick<Event, 'attachments'>): DraftAttachment[] {
  return (event.attachments ?? []).map((a, i) => ({
    name: a.name,
    size: a.size,
    kind: a.kind,
    mime: a.mime,
    sourceId: a.id || `att-event-${i}`,
    ...(a.file ? { data: a.file } : {}),
  }));
}

export function invitationDraft(
  mailbox: Mailbox,
  text: string,
  options: { to: readonly string[]; subject: string; body: string; name: string; accountId?: string; inline?: InlinePart[]; attachments?: DraftAttachment[] },
): Draft | null {
  if (!options.to.length) return null;
  const account = mailbox.accounts.find((a) => a.id === options.accountId) ?? mailbox.accounts[0];
  return {
    accountId: account?.id ?? options.accountId ?? '',
    to: options.to.join(', '),
    cc: '',
    bcc: '',
    subject: options.subject,
    body: options.body,
    attachments: [icsAttachment(text, options.name), ...(options.attachments ?? [])],
    inline: options.inline ?? [],
  };
}
