// Composing and sending: the draft, the outbox with its schedule and back-off, the walk.
import { unsafeAddresses, unsafeAddressResult } from '../../shared/addressCheck';
import { usedInline } from '../../shared/bodyEdit';
import { draftCloseAction } from '../../shared/draftChange';
import { attachmentsWithoutBytes, missingQuotedCids, saveDraftMessage, type SentOptions } from '../../model/outgoing';
import {
  bodyWithSignature,
  putSignature,
  putTemplate,
  removeMessage,
  removeSignature,
  removeTemplate,
  scheduleSend,
  unscheduleSend,
  withDefaultSignature,
} from '../../model/operations';
import type { Draft, DraftAttachment, InlinePart, Mailbox, Message, Signature, Template } from '../../model/types';
import { emptyDraft } from '../../shared/draft';
import { applySignature, signatureInBody, signatureInline, stripSignature } from '../../shared/signature';
import { fillTemplate } from '../../shared/templates';
import type { StoreContext } from '../context';
import { clearSendBackoff, dueOutbox, isDueForSending, markSendFailed, markSent, type CommandResult } from '../../model/outbox';
import { buildSentMessage, placeSent } from '../../model/sent';

export { draftCloseAction };

const busyResult: CommandResult = { ok: false, code: 'busy', detail: 'ya se está intentando' };
// Only the sample and the in-memory test source may count a message as sent without sending it.
const sendsNothing = new Set(['seed', 'fake']);

export function sendingActions(ctx: StoreContext) {
  const { get, set, env } = ctx;
  const mutate = (op: (m: Mailbox) => Mailbox) => get().mutate(op);
  const signatures = () => get().mailbox?.signatures ?? [];
  const kindOf = (draft: Draft) => draft.inReplyTo?.kind ?? 'new';
  let walking = false;

  async function transmit(id: string): Promise<CommandResult> {
    const mailbox = get().mailbox;
    if (!mailbox) return { ok: false, code: 'config', detail: 'no hay buzón' };
    const message = mailbox.messages.find((m) => m.id === id);
    if (!message) return { ok: false, code: 'config', detail: 'el correo no está en la salida' };
    const account = mailbox.accounts.find((a) => a.id === message.accountId);
    if (!account) return { ok: false, code: 'config', detail: 'el correo no tiene cuenta' };
    const unsafe = unsafeAddresses(message);
    if (unsafe.length) return unsafeAddressResult(unsafe);
    if (!env.transport.send) {
      return sendsNothing.has(env.transport.kind) ? { ok: true } : { ok: false, code: 'config', detail: 'el buzón no tiene servidor de salida' };
    }
    if (!env.desktop()) {
      const missing = attachmentsWithoutBytes(message.attachments);
      if (missing.length) return { ok: false, code: 'attachments', detail: missing.map((a) => a.name).join(' · ') };
    }
    try {
      return await env.transport.send(message, account);
    } catch (error) {
      return { ok: false, code: 'unreachable', detail: typeof error === 'string' ? error : (error as Error).message };
    }
  }

  function record(id: string, result: CommandResult) {
    const at = new Date();
    mutate((m) => (result.ok ? markSent(m, [id], at) : markSendFailed(m, id, result, at)));
  }

  /** One attempt under the busy guard; `due` asks again, just before sending, whether it still should go. */
  async function attempt(id: string, due: (m: Message) => boolean): Promise<CommandResult | null> {
    if (ctx.busy.has(id)) return busyResult;
    const message = get().mailbox?.messages.find((m) => m.id === id);
    if (!message || !due(message)) return null;
    ctx.busy.add(id);
    try {
      const result = await transmit(id);
      record(id, result);
      return result;
    } finally {
      ctx.busy.delete(id);
    }
  }

  async function sendOne(id: string): Promise<CommandResult> {
    return (await attempt(id, (m) => m.folder === 'outbox')) ?? { ok: false, code: 'config', detail: 'el correo no está en la salida' };
  }

  async function sendDueOutbox() {
    if (walking) return;
    walking = true;
    try {
      const mailbox = get().mailbox;
      if (!mailbox) return;
      await ctx.heldOutbox.sweep(Date.now(), (label: string) => env.windows.windowExists(label));
      const due = dueOutbox(mailbox, new Date()).map((m) => m.id);
      const sent: string[] = [];
      for (const id of due) {
        if (ctx.heldOutbox.has(id) || ctx.busy.has(id)) continue;
        // Read again now: it may have been cancelled, deleted, sent or rescheduled meanwhile.
        const result = await attempt(id, (m) => isDueForSending(m, new Date()) && !ctx.heldOutbox.has(id));
        if (result?.ok) sent.push(get().mailbox?.messages.find((m) => m.id === id)?.subject ?? '');
      }
      if (sent.length) ctx.toast('success', 'compose.scheduledSent', { description: sent.join(' · ') });
    } finally {
      walking = false;
    }
  }

  /** Pictures the quote shows that neither the replied message nor the draft carries yet, fetched. */
  async function quotedPictures(mailbox: Mailbox, draft: Draft): Promise<SentOptions> {
    const replied = draft.inReplyTo ? mailbox.messages.find((m) => m.id === draft.inReplyTo!.id) : undefined;
    const missing = missingQuotedCids(replied, draft.quote?.html, draft.inline);
    if (!replied || !missing.length) return {};
    try {
      return { fetched: await env.fetchInline(replied, missing) };
    } catch {
      return {};
    }
  }

  /** The draft as the message that leaves, or why it cannot be one (nothing is stored then). */
  async function built(draft: Draft): Promise<Message | CommandResult> {
    const mailbox = get().mailbox;
    if (!mailbox) return { ok: false, code: 'config' };
    const options = await quotedPictures(mailbox, draft);
    const message = buildSentMessage(get().mailbox ?? mailbox, draft, new Date(), options);
    if (!message) return { ok: false, code: 'recipient' };
    const unsafe = unsafeAddresses(message);
    return unsafe.length ? unsafeAddressResult(unsafe) : message;
  }
  const isResult = (x: Message | CommandResult): x is CommandResult => 'ok' in x;

  return {
    openCompose(partial: Partial<Draft> = {}) {
      const s = get();
      const mailbox = s.mailbox;
      const accountId = partial.accountId || s.accountId || mailbox?.accounts[0]?.id || '';
      const kind = partial.inReplyTo?.kind ?? 'new';
      const body = partial.id || !mailbox ? (partial.body ?? '') : bodyWithSignature(mailbox, accountId, partial.body ?? '', kind);
      const own: InlinePart[] = [...(partial.inline ?? [])];
      const inline = partial.id || !mailbox ? own : (signatureInline(body, mailbox.signatures ?? [], own) as InlinePart[]);
      const draft: Draft = { ...emptyDraft(accountId), ...partial, body, inline };
      set({ draft, draftBase: draft, composeOpen: true });
    },
    updateDraft(fields: Partial<Draft>) {
      set({ draft: { ...get().draft, ...fields } });
    },
    addDraftAttachment(attachment: DraftAttachment) {
      const draft = get().draft;
      const attachments = draft.attachments.filter((a) => !(a.name === attachment.name && a.size === attachment.size));
      set({ draft: { ...draft, attachments: [...attachments, attachment] } });
    },
    removeDraftAttachment(name: string, size: number) {
      const draft = get().draft;
      set({ draft: { ...draft, attachments: draft.attachments.filter((a) => !(a.name === name && a.size === size)) } });
    },
    setDraftSignature(id: string) {
      const known = signatures();
      const signature = known.find((x) => x.id === id);
      if (!signature) return;
      const draft = get().draft;
      const body = applySignature(draft.body, signature, kindOf(draft), known);
      // The old signature's pictures go with its block.
      const inline = signatureInline(body, known, usedInline(body, draft.inline)) as InlinePart[];
      set({ draft: { ...draft, body, inline } });
    },
    removeDraftSignature() {
      const draft = get().draft;
      const body = stripSignature(draft.body, signatures());
      set({ draft: { ...draft, body, inline: usedInline(body, draft.inline) } });
    },
    applyTemplateToDraft(id: string, values: Readonly<Record<string, string>> = {}, mode: 'replace' | 'append' = 'replace') {
      const mailbox = get().mailbox;
      const template = mailbox?.templates?.find((t) => t.id === id);
      if (!mailbox || !template) return;
      const known = mailbox.signatures ?? [];
      const filled = fillTemplate(template, values);
      const draft = get().draft;
      // The signature goes back below the template text, above any quote.
      const signature = signatureInBody(draft.body, known);
      const kept = mode === 'append' ? stripSignature(draft.body, known).trim() : '';
      const text = kept ? `${kept}\n\n${filled.body}` : filled.body;
      const body = applySignature(text, signature, kindOf(draft), known);
      const subject = filled.subject.trim() ? filled.subject : draft.subject;
      const inline = signatureInline(body, known, usedInline(body, draft.inline)) as InlinePart[];
      set({ draft: { ...draft, body, subject, inline } });
    },
    moveComposeWindow(x: number, y: number) {
      set({ composeWindow: { x, y } });
    },
    closeCompose() {
      const { draftBase, draft } = get();
      set({ composeOpen: false, draftBase: null });
      if (!get().mailbox) return;
      const action = draftCloseAction(draftBase, draft);
      if (action === 'save') mutate((m) => saveDraftMessage(m, draft, new Date()));
      else if (action === 'delete' && draft.id) mutate((m) => removeMessage(m, draft.id!));
    },
    autosaveDraft() {
      const { composeOpen, draftBase, draft, mailbox } = get();
      if (!composeOpen || !mailbox) return;
      const action = draftCloseAction(draftBase, draft);
      if (action === 'none') return;
      if (action === 'delete') {
        if (draft.id) mutate((m) => removeMessage(m, draft.id!));
        const { id: _id, ...rest } = draft;
        set({ draft: rest, draftBase: null });
        return;
      }
      const now = new Date();
      const saved = draft.id ? draft : { ...draft, id: `draft-${now.getTime()}` };
      // Only the one drafts message is replaced; every other message is handed on as it was.
      mutate((m) => saveDraftMessage(m, saved, now));
      set({ draft: saved, draftBase: saved });
    },
    discardDraft() {
      const draft = get().draft;
      set({ composeOpen: false, draftBase: null });
      if (draft.id && get().mailbox) mutate((m) => removeMessage(m, draft.id!));
    },
    dismissCompose() {
      set({ composeOpen: false, draftBase: null });
    },

    async sendDraft(): Promise<CommandResult> {
      const draft = get().draft;
      const message = await built(draft);
      if (isResult(message)) return message;
      mutate((m) => placeSent(m, { ...message, folder: 'outbox', unread: true }, draft));
      return sendOne(message.id);
    },
    /** Answers why the draft could not be scheduled (then nothing changed), or null. */
    async scheduleDraft(at: Date | string): Promise<CommandResult | null> {
      const draft = get().draft;
      const message = await built(draft);
      if (isResult(message)) return message;
      const when = new Date(at).toISOString();
      mutate((m) => scheduleSend(placeSent(m, message, draft), [message.id], when));
      set({ composeOpen: false, draftBase: null });
      return null;
    },
    sendNow() {
      void sendDueOutbox();
    },
    /** One outbox message sent at once (invitations and answers use it too). */
    sendOne,
    /** The walk itself, awaited (tests and the duties' callers that need to wait). */
    sendDueOutbox,
    async retrySend(id: string): Promise<CommandResult> {
      // Being sent here, or by another window whose outcome has not come: not a second time.
      if (ctx.busy.has(id) || ctx.heldOutbox.has(id)) return busyResult;
      mutate((m) => clearSendBackoff(m, id));
      return sendOne(id);
    },
    saveSignature(signature: Signature) {
      mutate((m) => putSignature(m, signature));
    },
    deleteSignature(id: string) {
      mutate((m) => removeSignature(m, id));
    },
    setDefaultSignature(id: string | undefined) {
      mutate((m) => withDefaultSignature(m, id));
    },
    saveTemplate(template: Template) {
      mutate((m) => putTemplate(m, template));
    },
    deleteTemplate(id: string) {
      mutate((m) => removeTemplate(m, id));
    },
    cancelScheduled(ids: string[]) {
      // A message being sent right now is left alone: its answer decides where it goes.
      const idle = ids.filter((id) => !ctx.busy.has(id));
      if (idle.length && get().mailbox) mutate((m) => unscheduleSend(m, idle));
    },
  };
}
