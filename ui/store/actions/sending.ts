// Composing and sending: the draft, the outbox with its schedule and back-off, the walk.
import { bodyWithSignature, putDraft, removeMessage } from '../../model/operations';
import type { Draft, DraftAttachment, Mailbox } from '../../model/types';
import { draftHasContent, emptyDraft } from '../../shared/draft';
import { applySignature, signatureInBody, stripSignature } from '../../shared/signature';
import { fillTemplate } from '../../shared/templates';
import type { InlinePart } from '../../model/types';
import type { StoreContext } from '../context';
import { clearSendBackoff, isDueForSending, markSendFailed, markSent, scheduleSendAt, unscheduleSend, type CommandResult } from '../../model/outbox';
import { buildSentMessage, placeSent } from '../../model/sent';

/** What closing compose does with the draft: save it, delete the saved one, or nothing. */
export function draftCloseAction(base: Draft | null, draft: Draft): 'save' | 'delete' | 'none' {
  const same = base !== null && JSON.stringify(base) === JSON.stringify(draft);
  if (same) return 'none';
  if (draftHasContent(draft)) return 'save';
  return draft.id ? 'delete' : 'none';
}

export function sendingActions(ctx: StoreContext) {
  const { get, set, env } = ctx;
  const mutate = (op: (m: Mailbox) => Mailbox) => get().mutate(op);
  let walking = false;

  async function transmit(id: string): Promise<CommandResult> {
    const mailbox = get().mailbox;
    if (!mailbox) return { ok: false, code: 'config', detail: 'no hay buzón' };
    const message = mailbox.messages.find((m) => m.id === id);
    if (!message) return { ok: false, code: 'config', detail: 'el correo no está en la salida' };
    const account = mailbox.accounts.find((a) => a.id === message.accountId);
    if (!account) return { ok: false, code: 'config', detail: 'el correo no tiene cuenta' };
    if (!env.transport.send) return { ok: true };
    if (!env.desktop()) {
      const missing = message.attachments.filter((a) => !a.file);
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

  async function sendOne(id: string): Promise<CommandResult> {
    if (ctx.busy.has(id)) return { ok: false, code: 'busy', detail: 'ya se está intentando' };
    const message = get().mailbox?.messages.find((m) => m.id === id);
    if (!message || message.folder !== 'outbox') return { ok: false, code: 'config', detail: 'el correo no está en la salida' };
    ctx.busy.add(id);
    try {
      const result = await transmit(id);
      record(id, result);
      return result;
    } finally {
      ctx.busy.delete(id);
    }
  }

  async function sendDueOutbox() {
    if (walking) return;
    walking = true;
    try {
      const mailbox = get().mailbox;
      if (!mailbox) return;
      const now = Date.now();
      for (const [id, until] of ctx.heldOutbox) if (until <= now) ctx.heldOutbox.delete(id);
      const due = mailbox.messages.filter((m) => isDueForSending(m, new Date(now))).map((m) => m.id);
      const sent: string[] = [];
      for (const id of due) {
        if (ctx.heldOutbox.has(id) || ctx.busy.has(id)) continue;
        // Re-read just before sending: it may have been cancelled, sent or rescheduled meanwhile.
        const current = get().mailbox?.messages.find((m) => m.id === id);
        if (!current || !isDueForSending(current, new Date())) continue;
        ctx.busy.add(id);
        try {
          const result = await transmit(id);
          record(id, result);
          if (result.ok) sent.push(current.subject);
        } finally {
          ctx.busy.delete(id);
        }
      }
      if (sent.length) ctx.toast('success', 'compose.scheduledSent', { description: sent.join(' · ') });
    } finally {
      walking = false;
    }
  }

  return {
    openCompose(partial: Partial<Draft> = {}) {
      const s = get();
      const accountId = partial.accountId ?? s.accountId;
      const kind = partial.inReplyTo?.kind ?? 'new';
      const mailbox = s.mailbox;
      const body = partial.id || !mailbox ? (partial.body ?? '') : bodyWithSignature(mailbox, accountId, partial.body ?? '', kind);
      const inline: InlinePart[] = [...(partial.inline ?? [])];
      if (!partial.id && mailbox) {
        for (const part of signatureInBody(body, mailbox.signatures ?? [])?.inline ?? []) {
          if (!inline.some((p) => p.id === part.id)) inline.push(part);
        }
      }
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
      const signatures = get().mailbox?.signatures ?? [];
      const signature = signatures.find((x) => x.id === id);
      if (!signature) return;
      const draft = get().draft;
      const body = applySignature(draft.body, signature, draft.inReplyTo?.kind ?? 'new');
      // The pictures of the signature now in the body join the draft's pictures.
      const inBody = signatureInBody(body, signatures);
      const inline: InlinePart[] = [...draft.inline];
      for (const part of inBody?.inline ?? []) if (!inline.some((p) => p.id === part.id)) inline.push(part);
      set({ draft: { ...draft, body, inline } });
    },
    removeDraftSignature() {
      const draft = get().draft;
      const body = stripSignature(draft.body);
      set({ draft: { ...draft, body, inline: draft.inline.filter((part) => body.includes(`cid:${part.id}`)) } });
    },
    applyTemplateToDraft(id: string, values: Readonly<Record<string, string>> = {}, mode: 'replace' | 'append' = 'replace') {
      const mailbox = get().mailbox;
      const template = mailbox?.templates?.find((t) => t.id === id);
      if (!mailbox || !template) return;
      const filled = fillTemplate(template, values);
      const draft = get().draft;
      // The signature goes back below the template text, above any quote.
      const signature = signatureInBody(draft.body, mailbox.signatures ?? []);
      const kept = mode === 'append' ? stripSignature(draft.body).trim() : '';
      const text = kept ? `${kept}\n\n${filled.body}` : filled.body;
      const body = applySignature(text, signature, draft.inReplyTo?.kind ?? 'new');
      const subject = filled.subject.trim() ? filled.subject : draft.subject;
      set({ draft: { ...draft, body, subject } });
    },
    moveComposeWindow(x: number, y: number) {
      set({ composeWindow: { x, y } });
    },
    closeCompose() {
      const { draftBase, draft } = get();
      set({ composeOpen: false, draftBase: null });
      if (!get().mailbox) return;
      const action = draftCloseAction(draftBase, draft);
      if (action === 'save') mutate((m) => putDraft(m, draft, new Date()));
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
      mutate((m) => putDraft(m, saved, now));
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
      const mailbox = get().mailbox;
      if (!mailbox) return { ok: false, code: 'config' };
      const draft = get().draft;
      const built = buildSentMessage(mailbox, draft, new Date());
      if (!built) return { ok: false, code: 'recipient' };
      const message = { ...built, folder: 'outbox' as const, unread: true };
      mutate((m) => placeSent(m, message, draft));
      return sendOne(message.id);
    },
    scheduleDraft(at: Date | string) {
      const mailbox = get().mailbox;
      if (!mailbox) return;
      const draft = get().draft;
      const built = buildSentMessage(mailbox, draft, new Date());
      if (!built) return;
      const when = new Date(at).toISOString();
      mutate((m) => scheduleSendAt(placeSent(m, built, draft), [built.id], when));
      set({ composeOpen: false, draftBase: null });
    },
    sendNow() {
      void sendDueOutbox();
    },
    /** The walk itself, awaited (tests and the duties' callers that need to wait). */
    sendDueOutbox,
    async retrySend(id: string): Promise<CommandResult> {
      if (ctx.busy.has(id)) return { ok: false, code: 'busy', detail: 'ya se está intentando' };
      mutate((m) => clearSendBackoff(m, id));
      return sendOne(id);
    },
    cancelScheduled(ids: string[]) {
      // A message being sent right now is left alone: its answer decides where it goes.
      const idle = ids.filter((id) => !ctx.busy.has(id));
      if (idle.length && get().mailbox) mutate((m) => unscheduleSend(m, idle));
    },
  };
}
