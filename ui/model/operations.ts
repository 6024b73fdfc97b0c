// Pure operations on the mailbox. Each returns a new mailbox and hands every
// record it did not change on as the same value; the ones documented "same
// mailbox" give back their input when nothing changed.
import { parseAddressList } from '../shared/addresses';
import { firstTextParagraph, htmlPart } from '../shared/body';
import { appendContactIfNew, upsertContact, withoutContact, type ContactInput } from '../shared/contacts';
import { attachmentsFromDraft, draftHasContent } from '../shared/draft';
import { applySignature, type DraftKind } from '../shared/signature';
import { folderViewCache, type FolderView, type HeadView, type KeptView } from './folderView';
import { mailStatsCache } from './mailStats';
import { selfPerson } from './mailbox';
import { noteReplaced } from './messageChanges';
import type { BoardLane, Box, Contact, Draft, Event, Folder, Mailbox, Message, ReplyKind, Rule, ScanVerdict, Signature, Template } from './types';

export { applyRules, applyRuleToMailbox, ruleFingerprint } from '../rules/match';
export { quickRuleCondition, quickRuleId, findQuickRule, quickRule, blockRemoteRule, findBlockRemoteRule } from '../rules/quick';

type Ids = Iterable<string>;

function without<T extends object>(record: T, ...keys: (keyof T)[]): T {
  if (!keys.some((key) => key in record)) return record;
  const copy = { ...record };
  for (const key of keys) delete copy[key];
  return copy;
}

/** The mailbox with `change` applied to the messages of those ids; the same mailbox when none changed. */
export function mapMessages<M extends Mailbox>(mailbox: M, ids: ReadonlySet<string>, change: (m: Message) => Message): M {
  // A plain walk, copying the array only once a record changes: a click marks one message of
  // tens of thousands, and a callback per record was most of that mark's own work.
  const before = mailbox.messages;
  const only = ids.size === 1 ? ids.values().next().value : undefined;
  let messages: Message[] | null = null;
  const at: number[] = [];
  let sameIds = true;
  for (let i = 0; i < before.length; i++) {
    const message = before[i];
    if (only !== undefined ? message.id !== only : !ids.has(message.id)) continue;
    const next = change(message);
    if (next === message) continue;
    messages ??= before.slice();
    messages[i] = next;
    at.push(i);
    if (next.id !== message.id) sameIds = false;
  }
  if (!messages) return mailbox;
  if (sameIds) noteReplaced(before, messages, at);
  return { ...mailbox, messages };
}

export function patchMessages<M extends Mailbox>(mailbox: M, ids: Ids, fields: Partial<Message>): M {
  return mapMessages(mailbox, new Set(ids), (message) => ({ ...message, ...fields }));
}

function moved(message: Message, folder: Folder, extra: Partial<Message>): Message {
  const out: Message = { ...without(message, 'boxId'), ...extra };
  if (folder === 'box' && message.boxId) out.boxId = message.boxId;
  out.folder = folder;
  return out;
}

export function moveMessages<M extends Mailbox>(mailbox: M, ids: Ids, folder: Folder, extra: Partial<Message> = {}): M {
  return mapMessages(mailbox, new Set(ids), (message) => moved(message, folder, extra));
}

export function dropMessages<M extends Mailbox>(mailbox: M, ids: Ids): M {
  const gone = new Set(ids);
  return { ...mailbox, messages: mailbox.messages.filter((message) => !gone.has(message.id)) };
}

export function removeMessage<M extends Mailbox>(mailbox: M, id: string): M {
  return dropMessages(mailbox, [id]);
}

export function setReadState<M extends Mailbox>(mailbox: M, ids: Ids, read = true): M {
  return mapMessages(mailbox, new Set(ids), (message) => (message.unread === !read ? message : { ...message, unread: !read }));
}

export function flipStar<M extends Mailbox>(mailbox: M, id: string): M {
  return mapMessages(mailbox, new Set([id]), (message) => ({ ...message, starred: !message.starred }));
}

export function flipLabel<M extends Mailbox>(mailbox: M, ids: Ids, labelId: string): M {
  return mapMessages(mailbox, new Set(ids), (message) => ({
    ...message,
    labels: message.labels.includes(labelId) ? message.labels.filter((label) => label !== labelId) : [...message.labels, labelId],
  }));
}

export function moveToLane<M extends Mailbox>(mailbox: M, ids: Ids, lane: BoardLane): M {
  return moveMessages(mailbox, ids, lane === 'archived' ? 'archive' : 'inbox', { boardLane: lane });
}

export function moveToFolder<M extends Mailbox>(mailbox: M, ids: Ids, folder: Folder, now: Date): M {
  const set = new Set(ids);
  if (folder === 'trash') return moveMessages(mailbox, set, folder, { trashedAt: now.toISOString() });
  return mapMessages(mailbox, set, (message) => moved(without(message, 'trashedAt'), folder, {}));
}

export function restoreFolders<M extends Mailbox>(
  mailbox: M,
  places: ReadonlyMap<string, { folder: Folder; boxId?: string }> | Record<string, { folder: Folder; boxId?: string }>,
): M {
  const map = places instanceof Map ? places : new Map(Object.entries(places));
  return mapMessages(mailbox, new Set(map.keys()), (message) => {
    const place = map.get(message.id)!;
    const out: Message = { ...without(message, 'trashedAt', 'boxId'), folder: place.folder };
    if (place.boxId) out.boxId = place.boxId;
    return out;
  });
}

export function snoozeMessages<M extends Mailbox>(mailbox: M, ids: Ids, until: string): M {
  return moveMessages(mailbox, ids, 'snoozed', { snoozedUntil: until });
}

export function wakeDueSnoozed<M extends Mailbox>(mailbox: M, now: Date): M {
  const due = mailbox.messages.filter((message) => message.snoozedUntil !== undefined && Date.parse(message.snoozedUntil) <= now.getTime());
  if (!due.length) return mailbox;
  return mapMessages(mailbox, new Set(due.map((m) => m.id)), (message) => ({
    ...without(message, 'snoozedUntil', 'boxId'),
    folder: 'inbox',
    unread: true,
  }));
}

export function scheduleSend<M extends Mailbox>(mailbox: M, ids: Ids, at: string): M {
  return patchMessages(mailbox, ids, { folder: 'outbox', sendAt: at, unread: true });
}

export function unscheduleSend<M extends Mailbox>(mailbox: M, ids: Ids): M {
  return mapMessages(mailbox, new Set(ids), (message) =>
    message.folder === 'outbox' ? { ...without(message, 'sendAt'), folder: 'drafts', unread: false } : message,
  );
}

export function markDispatched<M extends Mailbox>(mailbox: M, id: string, kind: ReplyKind): M {
  return patchMessages(mailbox, [id], { dispatch: kind });
}

export function flipMessageStamp<M extends Mailbox>(mailbox: M, messageId: string, stampId: string): M {
  return mapMessages(mailbox, new Set([messageId]), (message) => {
    const stamps = message.stamps ?? [];
    return {
      ...message,
      stamps: stamps.includes(stampId) ? stamps.filter((s) => s !== stampId) : [...stamps, stampId],
    };
  });
}

export function withScanVerdict<M extends Mailbox>(
  mailbox: M,
  messageId: string,
  attachmentId: string,
  verdict: ScanVerdict & { at?: string },
  now: Date = new Date(),
): M {
  const scan = { ...verdict, at: verdict.at ?? now.toISOString() };
  return mapMessages(mailbox, new Set([messageId]), (message) => ({
    ...message,
    attachments: message.attachments.map((a) => (a.id === attachmentId ? { ...a, scan } : a)),
  }));
}

// Trash.
const DAY_MS = 86_400_000;

export function trashDaysLeft(message: Message, days: number, now: Date): number | null {
  if (!(days > 0) || message.folder !== 'trash' || !message.trashedAt) return null;
  const trashed = Date.parse(message.trashedAt);
  if (Number.isNaN(trashed)) return null;
  return Math.max(0, Math.ceil((trashed + days * DAY_MS - now.getTime()) / DAY_MS));
}

export function expiringTrash(mailbox: Mailbox, days: number | undefined, within = 2, now: Date = new Date()): Message[] {
  if (!days) return [];
  return mailbox.messages.filter((message) => {
    const left = trashDaysLeft(message, days, now);
    return left !== null && left <= within;
  });
}

export function rescueFromTrash<M extends Mailbox>(mailbox: M, ids: Ids): M {
  const set = new Set(ids);
  if (!mailbox.messages.some((m) => set.has(m.id) && m.folder === 'trash')) return mailbox;
  return mapMessages(mailbox, set, (message) => (message.folder === 'trash' ? { ...without(message, 'trashedAt'), folder: 'inbox' } : message));
}

export function purgeTrash<M extends Mailbox>(mailbox: M, days: number, now: Date): M {
  if (!(days > 0)) return mailbox;
  const limit = now.getTime() - days * DAY_MS;
  const kept = mailbox.messages.filter((m) => !(m.folder === 'trash' && m.trashedAt !== undefined && Date.parse(m.trashedAt) <= limit));
  return kept.length === mailbox.messages.length ? mailbox : { ...mailbox, messages: kept };
}

// Rules.
export function flipRule<M extends Mailbox>(mailbox: M, id: string): M {
  return { ...mailbox, rules: mailbox.rules.map((rule) => (rule.id === id ? { ...rule, enabled: !rule.enabled } : rule)) };
}

function putById<T extends { id: string }>(list: readonly T[], item: T): T[] {
  return list.some((entry) => entry.id === item.id) ? list.map((entry) => (entry.id === item.id ? item : entry)) : [...list, item];
}

export function putRule<M extends Mailbox>(mailbox: M, rule: Rule): M {
  return { ...mailbox, rules: putById(mailbox.rules, rule) };
}

export function removeRule<M extends Mailbox>(mailbox: M, id: string): M {
  return { ...mailbox, rules: mailbox.rules.filter((rule) => rule.id !== id) };
}

// Signatures and templates.
export function defaultSignatureFor(mailbox: Mailbox, accountId: string, kind: DraftKind): Signature | undefined {
  const all = mailbox.signatures ?? [];
  const candidates = kind === 'new' ? all : all.filter((s) => s.appendOnReply);
  const chosen = mailbox.settings.defaultSignatureId;
  const named = chosen ? candidates.find((s) => s.id === chosen) : undefined;
  if (named) return named;
  const pick = (list: Signature[]) => list.find((s) => s.isDefault) ?? list[0];
  const own = accountId ? pick(candidates.filter((s) => s.accountId === accountId)) : undefined;
  return own ?? pick(candidates.filter((s) => !s.accountId));
}

export function bodyWithSignature(mailbox: Mailbox, accountId: string, body: string | undefined, kind: DraftKind): string {
  return applySignature(body ?? '', defaultSignatureFor(mailbox, accountId, kind), kind, mailbox.signatures ?? []);
}

export function putSignature<M extends Mailbox>(mailbox: M, signature: Signature): M {
  let list = putById(mailbox.signatures ?? [], signature);
  if (signature.isDefault) {
    const owner = signature.accountId ?? '';
    list = list.map((s) => (s.id !== signature.id && s.isDefault && (s.accountId ?? '') === owner ? { ...s, isDefault: false } : s));
  }
  return { ...mailbox, signatures: list };
}

export function removeSignature<M extends Mailbox>(mailbox: M, id: string): M {
  const signatures = (mailbox.signatures ?? []).filter((s) => s.id !== id);
  const settings = mailbox.settings.defaultSignatureId === id ? without(mailbox.settings, 'defaultSignatureId') : mailbox.settings;
  return { ...mailbox, signatures, settings };
}

export function withDefaultSignature<M extends Mailbox>(mailbox: M, id: string | undefined): M {
  const settings = id ? { ...mailbox.settings, defaultSignatureId: id } : without(mailbox.settings, 'defaultSignatureId');
  return { ...mailbox, settings };
}

export function putTemplate<M extends Mailbox>(mailbox: M, template: Template): M {
  return { ...mailbox, templates: putById(mailbox.templates ?? [], template) };
}

export function removeTemplate<M extends Mailbox>(mailbox: M, id: string): M {
  return { ...mailbox, templates: (mailbox.templates ?? []).filter((t) => t.id !== id) };
}

// Contacts and events.
export function putContact<M extends Mailbox>(mailbox: M, input: ContactInput, now: Date): M {
  const result = upsertContact(mailbox.contacts, input, now);
  return result ? { ...mailbox, contacts: result.contacts } : mailbox;
}

export function removeContact<M extends Mailbox>(mailbox: M, idOrAddress: string): M {
  return { ...mailbox, contacts: withoutContact(mailbox.contacts, idOrAddress).contacts };
}

export function putBackContact<M extends Mailbox>(mailbox: M, contact: Contact): M {
  return { ...mailbox, contacts: appendContactIfNew(mailbox.contacts, contact) };
}

export function putEvent<M extends Mailbox>(mailbox: M, event: Event): M {
  return { ...mailbox, events: putById(mailbox.events, event) };
}

export function removeEvent<M extends Mailbox>(mailbox: M, id: string): M {
  return { ...mailbox, events: mailbox.events.filter((event) => event.id !== id) };
}

// Drafts.

/**
 * Saves a compose draft as a drafts message. Same mailbox for an empty draft,
 * and also when the mailbox has no account to carry it.
 */
export function putDraft<M extends Mailbox>(mailbox: M, draft: Draft, now: Date): M {
  if (!draftHasContent(draft)) return mailbox;
  const account = mailbox.accounts.find((a) => a.id === draft.accountId) ?? mailbox.accounts[0];
  if (!account) return mailbox;
  const existing = draft.id ? mailbox.messages.find((m) => m.id === draft.id) : undefined;
  const id = existing?.id ?? `draft-${now.getTime()}`;
  const answered = draft.inReplyTo ? mailbox.messages.find((m) => m.id === draft.inReplyTo!.id) : undefined;
  const to = parseAddressList(draft.to);
  const html = htmlPart(mailbox.settings.language, draft);
  const message: Message = {
    id,
    accountId: account.id,
    threadId: answered?.threadId ?? existing?.threadId ?? `th-${id}`,
    from: selfPerson(account),
    to,
    cc: parseAddressList(draft.cc),
    bcc: parseAddressList(draft.bcc),
    subject: draft.subject,
    preview: firstTextParagraph(draft.body).slice(0, 120) || to.map((p) => p.email).join(', '),
    body: [draft.body.replace(/\s+$/, '')],
    ...(draft.inline?.length ? { inline: draft.inline } : {}),
    ...(draft.quote ? { quote: draft.quote } : {}),
    ...(html ?? {}),
    date: now.toISOString(),
    unread: false,
    starred: false,
    priority: 'normal',
    folder: 'drafts',
    labels: [],
    attachments: attachmentsFromDraft(id, draft.attachments),
    boardLane: 'pending',
    trackingBlocked: 0,
    isNewsletter: false,
    ...(draft.inReplyTo ? { draftReply: draft.inReplyTo } : {}),
  };
  const messages = existing ? mailbox.messages.map((m) => (m === existing ? message : m)) : [message, ...mailbox.messages];
  return { ...mailbox, messages };
}

// Accounts.
export interface AccountRemoval {
  messages: number;
  events: number;
  signatures: number;
  boxes: number;
}

export function dropAccount<M extends Mailbox>(mailbox: M, accountId: string): { mailbox: M; removed: AccountRemoval } {
  if (!mailbox.accounts.some((a) => a.id === accountId)) {
    return { mailbox, removed: { messages: 0, events: 0, signatures: 0, boxes: 0 } };
  }
  const messages = mailbox.messages.filter((m) => m.accountId !== accountId);
  const events = mailbox.events.filter((e) => e.accountId !== accountId);
  const signatures = (mailbox.signatures ?? []).filter((s) => s.accountId !== accountId);
  let unowned = 0;
  const boxes = mailbox.boxes?.map((box): Box => {
    if (box.accountId !== accountId) return box;
    unowned++;
    return without(box, 'accountId');
  });
  const next: M = {
    ...mailbox,
    accounts: mailbox.accounts.filter((a) => a.id !== accountId),
    messages,
    events,
    ...(mailbox.signatures ? { signatures } : {}),
    ...(boxes ? { boxes } : {}),
  };
  return {
    mailbox: next,
    removed: {
      messages: mailbox.messages.length - messages.length,
      events: mailbox.events.length - events.length,
      signatures: (mailbox.signatures?.length ?? 0) - signatures.length,
      boxes: unowned,
    },
  };
}

// Folder queries.
export { inFolder, type FolderView, type HeadView, type KeptView } from './folderView';

export function forAccount<T extends { accountId?: string }>(items: readonly T[], accountId: string | undefined): T[] {
  if (!accountId) return [...items];
  return items.filter((item) => !item.accountId || item.accountId === accountId);
}

// Shared by every view of the page: the desk, the timeline, the top bar and the spine ask for
// the same folders again after each mailbox change.
const folderViews = folderViewCache();

/** The messages of a folder view, newest first; the same array while the messages array is the same. */
export function folderMessages(mailbox: Mailbox, folder: FolderView, query: string, accountId: string, labelId?: string): readonly Message[] {
  return folderViews(mailbox.messages, { folder, query, accountId, labelId });
}

/** The same folder view with its unread count, kept and patched along the mailbox's changes. */
export function keptFolderView(mailbox: Mailbox, folder: FolderView, query: string, accountId: string, labelId?: string): KeptView {
  return folderViews.kept(mailbox.messages, { folder, query, accountId, labelId });
}

/**
 * The folder view, or, given `enough` and while the view is not known yet, only its newest
 * records, enough for `enough`: the rest is sorted when the whole view is first asked for.
 */
export function keptFolderHead(
  mailbox: Mailbox,
  folder: FolderView,
  query: string,
  accountId: string,
  labelId: string | undefined,
  enough: ((head: readonly Message[]) => boolean) | null,
): HeadView {
  return folderViews.head(mailbox.messages, { folder, query, accountId, labelId }, enough);
}

const anyPart = () => true;

/**
 * A folder view's size, unread count and records (in no set order) for counts and whole-folder
 * actions: a view not known yet is filtered, not sorted.
 */
export function folderTally(mailbox: Mailbox, folder: FolderView, query: string, accountId: string, labelId?: string): HeadView {
  return folderViews.head(mailbox.messages, { folder, query, accountId, labelId }, anyPart);
}

/** Thread and sender statistics over every message, kept along the mailbox's changes. */
export const keptMailStats = mailStatsCache();

export { folderCounts, inboxUnreadByAccount, type FolderCounts } from './folderCounts';
