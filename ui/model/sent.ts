// Turning the compose draft into the message that leaves, and placing it in the mailbox.
import { selfPerson } from './mailbox';
import type { Draft, Mailbox, Message } from './types';
import { applyRules } from '../rules/match';
import { parseAddressList } from '../shared/addresses';
import { firstTextParagraph, htmlPart } from '../shared/body';
import { attachmentsFromDraft } from '../shared/draft';

export function buildSentMessage(mailbox: Mailbox, draft: Draft, now: Date): Message | null {
  const to = parseAddressList(draft.to);
  if (to.length === 0) return null;
  const account = mailbox.accounts.find((a) => a.id === draft.accountId) ?? mailbox.accounts[0];
  if (!account) return null;
  const t = now.getTime();
  const id = `sent-${t}`;
  const replied = draft.inReplyTo ? mailbox.messages.find((m) => m.id === draft.inReplyTo!.id) : undefined;
  const trimmed = draft.body.replace(/\s+$/, '');
  const html = htmlPart(mailbox.settings.language, draft);
  const message: Message = {
    id,
    accountId: account.id,
    threadId: replied?.threadId ?? `th-sent-${t}`,
    from: selfPerson(account),
    to,
    cc: parseAddressList(draft.cc),
    bcc: parseAddressList(draft.bcc),
    subject: draft.subject === '' ? '(sin asunto)' : draft.subject,
    preview: firstTextParagraph(draft.body).slice(0, 120),
    body: trimmed === '' ? [''] : trimmed.split('\n\n'),
    ...(draft.inline?.length ? { inline: draft.inline } : {}),
    ...(draft.quote ? { quote: draft.quote } : {}),
    ...(html ? { html: html.html } : {}),
    date: now.toISOString(),
    unread: false,
    starred: false,
    priority: 'normal',
    folder: 'sent',
    labels: [],
    attachments: attachmentsFromDraft(id, draft.attachments),
    boardLane: 'archived',
    trackingBlocked: 0,
    isNewsletter: false,
  };
  return applyRules(mailbox, message, now);
}

export function placeSent<M extends Mailbox>(mailbox: M, message: Message, draft: Draft): M {
  const reply = draft.inReplyTo;
  const messages = [message, ...mailbox.messages.filter((m) => !(draft.id && m.id === draft.id))].map((m) =>
    reply?.id && reply.kind && m.id === reply.id ? { ...m, dispatch: reply.kind } : m,
  );
  return { ...mailbox, messages };
}
