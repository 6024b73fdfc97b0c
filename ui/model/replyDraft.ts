// The draft a reply, reply-all or forward starts from.
import { htmlBody } from '../shared/body';
import { prefixSubject } from '../i18n/text';
import { addressText } from '../shared/addresses';
import type { Draft, Message, Person, Quote, ReplyKind } from './types';

const fold = (email: string) => email.trim().toLowerCase();

/** The sender as a quote names it: "Name <address>", or the bare address. */
function senderText(p: Pick<Person, 'name' | 'email'>): string {
  return p.name.trim() ? `${p.name.trim()} <${p.email}>` : p.email;
}

export function quoteOf(message: Message, language: string): Quote {
  const locale = language === 'es' ? 'es-AR' : 'en-US';
  const at = new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(message.date));
  return {
    from: senderText(message.from),
    at,
    text: message.body.join('\n\n'),
    ...(htmlBody(message.html) ? { html: message.html } : {}),
    subject: message.subject,
  };
}

/** To and Cc of a reply as address texts; own addresses never appear, nobody twice. */
export function replyAddressing(
  message: { from: Person; to: readonly Person[]; cc: readonly Person[]; replyTo?: readonly Person[] },
  own: readonly string[],
  kind: ReplyKind,
): { to: string; cc: string } {
  if (kind === 'forward') return { to: '', cc: '' };
  const mine = new Set(own.map(fold));
  // Names go with the addresses: the reply's headers name people as the letter did.
  const base = message.replyTo?.[0] ?? message.from;
  const target = base.email;
  const to = mine.has(fold(target)) ? '' : addressText(base);
  if (kind === 'reply') return { to, cc: '' };
  const seen = new Set([fold(target), ...mine]);
  const cc: string[] = [];
  for (const p of [...message.to, ...message.cc]) {
    const key = fold(p.email);
    if (!key || seen.has(key)) continue;
    seen.add(key);
    cc.push(addressText(p));
  }
  return { to, cc: cc.join(', ') };
}

export function replyDraft({ message, kind, own, language }: { message: Message; kind: ReplyKind; own: readonly string[]; language: string }): Partial<Draft> {
  const es = language === 'es';
  const body =
    kind === 'forward'
      ? `${es ? 'Reenvío este correo' : 'Forwarding this message'}:\n\n${es ? 'De' : 'From'}: ${senderText(message.from)}\n${es ? 'Asunto' : 'Subject'}: ${message.subject}`
      : '';
  return {
    ...replyAddressing(message, own, kind),
    subject: prefixSubject(message.subject, kind === 'forward' ? 'Fwd' : 'Re'),
    body,
    quote: quoteOf(message, language),
    inReplyTo: { id: message.id, kind },
    accountId: message.accountId,
  };
}
