// What the compose panel's gestures do, apart from how they are drawn.
import type { Translate } from '../i18n/I18nProvider';
import type { InlinePart } from '../model/types';
import { parseAddressList } from '../shared/addresses';
import { showToast } from '../store/port';
import { sendFailedKey } from '../model/outbox';
import { ATTACHMENT_MAX_BYTES, attachmentsOf, attachmentsThatCannotGo, newlyAttached, picturesOf, readAsDataUrl } from './attachFiles';
import { insertImageAt, usedInline, type Caret } from '../shared/bodyEdit';
import { draftCloseAction } from '../shared/draftChange';
import type { DraggedAttachment } from './draggedAttachment';
import type { ComposeStoreApi, SendAnswer } from './port';
import { scheduleWarning } from './schedule';

export const SEAL_DOCKED_MS = 1500;
export const SEAL_WINDOW_MS = 1900;
export const CLOSE_AFTER_FAILURE_MS = 900;
export const AUTOSAVE_AFTER_MS = 900;

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export function hasRecipient(to: string): boolean {
  return parseAddressList(to).length > 0;
}

/** The text a failed send shows: the code's sentence, and where the message waits when it got there. */
export function failureText(t: Translate, answer: SendAnswer, queued: boolean): string {
  const reason = answer.code === 'address' ? `${t(sendFailedKey(answer.code))} ${answer.detail ?? ''}`.trim() : t(sendFailedKey(answer.code));
  return queued ? `${reason} ${t('compose.queuedInOutbox')}` : reason;
}

export interface SendGesture {
  /** Shows the sealing animation; resolves when it is done. */
  seal(): Promise<void>;
  /** The envelope comes back after a failure. */
  unseal(): void;
  /** Closes this compose (panel or window) without saving. */
  dismiss(): void;
}

/** Says why the letter cannot leave as it stands (no recipient, a file that cannot travel); answers whether it can. */
function readyToLeave(api: ComposeStoreApi, t: Translate): boolean {
  const draft = api.getState().draft;
  if (!hasRecipient(draft.to)) {
    showToast({ tone: 'warning', title: t('compose.needRecipient') });
    return false;
  }
  const stuck = attachmentsThatCannotGo(draft.attachments);
  if (stuck.length) {
    showToast({ tone: 'error', title: t('compose.cannotGo'), description: t('compose.cannotGoHint', { name: stuck.map((a) => a.name).join(' · ') }) });
    return false;
  }
  return true;
}

/** The send button, Ctrl+Enter: check, seal, send, then close either way; a letter that cannot leave stays open. */
export async function sendGesture(api: ComposeStoreApi, t: Translate, ui: SendGesture): Promise<SendAnswer | null> {
  if (!readyToLeave(api, t)) return null;
  await ui.seal();
  const answer = await api.getState().sendDraft();
  if (answer.ok) {
    showToast({ tone: 'success', title: t('compose.sent') });
    ui.dismiss();
    return answer;
  }
  ui.unseal();
  // A draft that never became a message stays open: nothing reached the outbox.
  const queued = answer.code !== 'recipient' && answer.code !== 'address' && !(answer.code === 'config' && !answer.detail);
  showToast({ tone: 'error', title: t('compose.sendFailed'), description: failureText(t, answer, queued) });
  if (queued) {
    await wait(CLOSE_AFTER_FAILURE_MS);
    ui.dismiss();
  }
  return answer;
}

export async function scheduleGesture(api: ComposeStoreApi, t: Translate, at: Date, language: string): Promise<boolean> {
  if (!readyToLeave(api, t)) return false;
  if (scheduleWarning(at, new Date()) === 'past') return false;
  const refused = await api.getState().scheduleDraft(at);
  if (refused) {
    showToast({ tone: 'error', title: t('compose.sendFailed'), description: failureText(t, refused, false) });
    return false;
  }
  const when = new Intl.DateTimeFormat(language === 'es' ? 'es-AR' : 'en-US', { dateStyle: 'medium', timeStyle: 'short' }).format(at);
  showToast({ tone: 'success', title: t('compose.scheduledConfirm'), description: when });
  return true;
}

export async function attachGesture(api: ComposeStoreApi, t: Translate, files: readonly File[]): Promise<void> {
  if (!files.length) return;
  const before = api.getState().draft.attachments;
  const out = await attachmentsOf(files, readAsDataUrl);
  for (const a of out.attachments) api.getState().addDraftAttachment(a);
  const fresh = newlyAttached(before, out.attachments);
  if (out.tooBig.length) showToast({ tone: 'warning', title: t('compose.attachedTooBig'), description: out.tooBig.join(' · ') });
  if (out.unreadable.length) showToast({ tone: 'error', title: t('compose.attachedUnreadable', { name: out.unreadable.join(' · ') }) });
  const readable = fresh.filter((a) => !out.tooBig.includes(a.name));
  if (readable.length) {
    const name = readable.length === 1 ? readable[0].name : `${readable.length} ${t('mail.attachments').toLowerCase()}`;
    showToast({ tone: 'success', title: t('compose.attached', { name }) });
  }
}

/** An attachment dragged from a letter: its bytes come from the cache when the letter leaves; above 25 MB it cannot travel, and says so now. */
export function attachDragged(api: ComposeStoreApi, t: Translate, a: DraggedAttachment): void {
  api.getState().addDraftAttachment({ name: a.name, size: a.size, kind: a.kind, mime: a.mime ?? '', sourceId: a.id });
  if (a.size > ATTACHMENT_MAX_BYTES) showToast({ tone: 'warning', title: t('compose.attachedTooBig'), description: a.name });
  else showToast({ tone: 'success', title: t('compose.attached', { name: a.name }) });
}

export async function pictureGesture(api: ComposeStoreApi, t: Translate, files: readonly File[], caret: Caret): Promise<Caret | null> {
  const draft = api.getState().draft;
  const out = await picturesOf(files, draft.inline, readAsDataUrl);
  for (const r of out.refused) showToast({ tone: 'warning', title: t(`compose.imageRefused.${r.problem}`), description: r.name });
  if (!out.parts.length) return null;
  let body = api.getState().draft.body;
  let at = caret;
  for (const part of out.parts) {
    const edit = insertImageAt(body, at, part.id);
    body = edit.body;
    at = edit.caret;
  }
  const inline: InlinePart[] = [...api.getState().draft.inline, ...out.parts];
  api.getState().updateDraft({ body, inline });
  showToast({ tone: 'success', title: t('compose.imageInserted'), description: out.parts.length === 1 ? out.parts[0].name : String(out.parts.length) });
  return at;
}

/** A new body from the editor: pictures whose tokens are gone leave with them. */
export function changeBody(api: ComposeStoreApi, body: string): void {
  const draft = api.getState().draft;
  const inline = usedInline(body, draft.inline);
  api.getState().updateDraft(inline === draft.inline ? { body } : { body, inline });
}

/** Whether closing would save (and so asks first). */
export function closeWouldSave(api: ComposeStoreApi): boolean {
  const s = api.getState();
  return draftCloseAction(s.draftBase, s.draft) === 'save';
}

export function closeAndSave(api: ComposeStoreApi, t: Translate): void {
  api.getState().closeCompose();
  showToast({ tone: 'success', title: t('compose.draftSaved'), description: t('compose.draftSavedHint') });
}

export function discardAndClose(api: ComposeStoreApi, t: Translate): void {
  api.getState().discardDraft();
  showToast({ tone: 'info', title: t('compose.draftDiscarded') });
}
