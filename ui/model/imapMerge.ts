// Merging what a synchronisation answered into the mailbox: one local message per server
// message, however many server copies it has, keeping what exists only on this computer.
import { accountKeys } from './duplicateKeys';
import { folderOfRef, folderPriority, isAllMail, isLabelFolder, labelIdForFolder, labelIdsOfRefs, serverLabelIds, syncServerLabels } from './folderMapping';
import { identityKey, keepLocalState, messageFromFetched, Placeholders, refPriority, refsOf, remoteMessageIdOf } from './fetchedMessage';
import type { FolderCursor, FolderSync, ImapMessage, ImapSyncResult } from './serverRecords';
import { withServerFlags } from './serverFlags';
import { gapCeiling, withSyncGaps } from './syncGaps';
import type { Account, Folder, Mailbox, Message, RemoteRef } from './types';

/**
 * Where each folder's last synchronisation stopped, from every copy the account's messages
 * hold. Copies made by an append or a move (UIDVALIDITY still 0) say nothing about the
 * folder's numbering and are left out. A folder whose server left letters out of an answer
 * stays below the lowest of them, so the next sync asks for them again.
 */
export function folderCursors(mailbox: Mailbox, accountId: string): FolderCursor[] {
  const cursors = new Map<string, FolderCursor>();
  for (const m of mailbox.messages) {
    if (m.accountId !== accountId || !m.remote) continue;
    for (const ref of refsOf(m)) {
      if (ref.uidValidity === 0) continue;
      const cursor = cursors.get(ref.folder);
      if (!cursor) cursors.set(ref.folder, { name: ref.folder, uidValidity: ref.uidValidity, lastUid: ref.uid });
      else if (cursor.uidValidity === ref.uidValidity) cursor.lastUid = Math.max(cursor.lastUid, ref.uid);
      else cursors.set(ref.folder, { name: ref.folder, uidValidity: ref.uidValidity, lastUid: 0 });
    }
  }
  const account = mailbox.accounts.find((a) => a.id === accountId);
  for (const cursor of cursors.values()) {
    const ceiling = gapCeiling(account, cursor.name, cursor.uidValidity);
    if (ceiling !== undefined && ceiling < cursor.lastUid) cursor.lastUid = ceiling;
  }
  return [...cursors.values()];
}

interface Group {
  base: Message;
  copies: RemoteRef[];
  fresh: Message | null;
  extraLabels: string[];
  stamps: string[] | undefined;
  isNew: boolean;
  absorbed: boolean;
}

// Made on the first merge that needs it: a collator opens ICU's collation data, which a start with
// nothing to merge (the first-run page) never needs.
let collator: Intl.Collator | null = null;
// Placements that exist only here, and where the server keeps such a message meanwhile
// (a boxed message is archived there, a scheduled one stays a draft).
const serverSideOf: Partial<Record<Folder, Folder>> = { box: 'archive', snoozed: 'inbox', outbox: 'drafts' };
const placementFields = ['boxId', 'sendAt', 'sendAfter', 'sendError', 'sendDetail', 'sendAttempts', 'snoozedUntil'] as const;

function addAll(list: string[], more: readonly string[] | undefined) {
  for (const item of more ?? []) if (!list.includes(item)) list.push(item);
}

function mergeStamps(mine: string[] | undefined, theirs: string[] | undefined): string[] | undefined {
  if (!theirs?.length) return mine;
  const out = [...(mine ?? [])];
  addAll(out, theirs);
  return out;
}

const sameCopy = (a: RemoteRef, b: RemoteRef) => a.folder === b.folder && a.uid === b.uid && a.uidValidity === b.uidValidity;

const sameRef = (a: RemoteRef | undefined, b: RemoteRef | undefined) => a === b || (!!a && !!b && sameCopy(a, b) && a.inbox === b.inbox);

const sameList = <T>(a: readonly T[] | undefined, b: readonly T[] | undefined, same: (x: T, y: T) => boolean) =>
  (a ?? []).length === (b ?? []).length && (a ?? []).every((x, i) => same(x, (b ?? [])[i]));

/** A group's copy list with one more copy (the same server copy replaced). */
function addCopy(group: Group, ref: RemoteRef) {
  const at = group.copies.findIndex((c) => sameCopy(c, ref));
  if (at >= 0) group.copies[at] = ref;
  else group.copies.push(ref);
}

// Groups found by folder and numbers; numeric keys spare a merge of a large mailbox a
// string per copy.
class CopyIndex {
  private readonly exact = new Map<string, Map<number, Map<number, Group>>>();
  private readonly byUid = new Map<string, Map<number, Group>>();

  /** `yields(held, claim)`: whether a group already holding a copy gives it up to another's claim. */
  constructor(private readonly yields: (held: Group, claim: Group) => boolean = () => true) {}

  add(ref: RemoteRef, group: Group) {
    this.put(ref, group, true);
  }

  /** `add`, except that a copy another group holds stays with it unless it yields. */
  claim(ref: RemoteRef, group: Group) {
    this.put(ref, group, false);
  }

  private put(ref: RemoteRef, group: Group, always: boolean) {
    let validities = this.exact.get(ref.folder);
    if (!validities) this.exact.set(ref.folder, (validities = new Map()));
    let uids = validities.get(ref.uidValidity);
    if (!uids) validities.set(ref.uidValidity, (uids = new Map()));
    this.set(uids, ref.uid, group, always);
    if (ref.uid === 0) return;
    let folder = this.byUid.get(ref.folder);
    if (!folder) this.byUid.set(ref.folder, (folder = new Map()));
    this.set(folder, ref.uid, group, always);
  }

  private set(map: Map<number, Group>, uid: number, group: Group, always: boolean) {
    const held = always ? undefined : map.get(uid);
    if (!held || held === group || this.yields(held, group)) map.set(uid, group);
  }

  same(ref: RemoteRef): Group | undefined {
    return this.exact.get(ref.folder)?.get(ref.uidValidity)?.get(ref.uid);
  }

  sameUid(folder: string, uid: number): Group | undefined {
    return this.byUid.get(folder)?.get(uid);
  }
}

/** The order duplicates are joined in: the better folder first, then the id. */
const sortsBefore = (a: Message, b: Message) => folderPriority(a.folder) - folderPriority(b.folder) || (collator ??= new Intl.Collator()).compare(a.id, b.id);

/**
 * The account's server messages a sync can change through its groups: those the answer
 * names (by copy or Message-ID), those holding a copy the answer unlisted or relabelled,
 * copies still waiting for their UID, and every message sharing its key with another
 * (duplicates are joined). Sets of duplicates come whole, each in joining order; the rest
 * settle on their own.
 */
function involvedMessages(
  mailbox: Mailbox,
  accountId: string,
  fresh: readonly { message: Message; ref: RemoteRef }[],
  touched: (ref: RemoteRef) => boolean,
): { singles: Message[]; sets: Message[][]; placeholders: Message[] } {
  const keys = accountKeys(mailbox.messages, accountId);
  const fetchedUids = new Map<string, Set<number>>();
  const sameId = new Set<Message>();
  for (const { message, ref } of fresh) {
    let uids = fetchedUids.get(ref.folder);
    if (!uids) fetchedUids.set(ref.folder, (uids = new Set()));
    uids.add(ref.uid);
    const messageId = remoteMessageIdOf(message);
    if (messageId) for (const m of keys.withMessageId(messageId)) sameId.add(m);
  }
  const named = (ref: RemoteRef) => fetchedUids.get(ref.folder)?.has(ref.uid) === true || touched(ref);

  const singles: Message[] = [];
  const placeholders: Message[] = [];
  for (const m of mailbox.messages) {
    if (m.accountId !== accountId || !m.remote) continue;
    if (m.remote.uid === 0) placeholders.push(m);
    if (m.remote.uid === 0 || named(m.remote) || m.remotes?.some(named) || (sameId.size > 0 && sameId.has(m))) singles.push(m);
  }
  // Each set in the order its members are joined in.
  const sets = keys.duplicates();
  if (!sets.length) return { singles, sets, placeholders };
  const inSets = new Set<Message>();
  for (const set of sets) {
    set.sort(sortsBefore);
    for (const m of set) inSets.add(m);
  }
  return { singles: singles.filter((m) => !inSets.has(m)), sets, placeholders };
}

/**
 * Whether a message with one server copy that no group touched already is what settling
 * it gives: its place follows the copy (or is one only kept here), and its labels hold
 * the copy's label and no other server label, each once.
 */
function settlesAsIs(m: Message, labelOf: (folder: string) => string, serverIds: ReadonlySet<string>): boolean {
  if (!m.remote || m.remotes?.length) return false;
  const stayed = serverSideOf[m.folder] !== undefined;
  if (!stayed && (folderOfRef(m.remote) !== m.folder || (m.boardLane === 'archived' && m.folder !== 'archive'))) return false;
  const copyLabel = isLabelFolder(m.remote.folder) ? labelOf(m.remote.folder) : undefined;
  let seen = copyLabel === undefined;
  for (let i = 0; i < m.labels.length; i++) {
    const id = m.labels[i];
    if (id === copyLabel) seen = true;
    else if (serverIds.has(id)) return false;
    if (m.labels.indexOf(id) !== i) return false;
  }
  return seen;
}

/** A message no group touched, settled on its own: the very same one when it already agrees with its copies. */
function settleAlone(m: Message, labelOf: (folder: string) => string, serverIds: ReadonlySet<string>): Message {
  if (settlesAsIs(m, labelOf, serverIds)) return m;
  const group: Group = { base: m, copies: [], fresh: null, extraLabels: [], stamps: m.stamps, isNew: false, absorbed: false };
  for (const ref of refsOf(m)) addCopy(group, ref);
  return settle(group, labelOf, serverIds);
}

// Every answer lists each UID of its folder, and while nothing comes or goes the list is the
// same from one page of older mail to the next: the set made from it is kept per folder name
// and used again for a list of the same UIDs in the same order.
const listedSets = new Map<string, { uids: readonly number[]; set: ReadonlySet<number> }>();

function sameNumbers(a: readonly number[], b: readonly number[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function listedSet(folder: FolderSync): ReadonlySet<number> {
  const kept = listedSets.get(folder.name);
  if (kept && (kept.uids === folder.uids || sameNumbers(kept.uids, folder.uids))) return kept.set;
  const set = new Set(folder.uids);
  listedSets.set(folder.name, { uids: folder.uids, set });
  return set;
}

export function mergeImapSync(mailbox: Mailbox, account: Account, result: ImapSyncResult | readonly FolderSync[]): Mailbox {
  const folders = (Array.isArray(result) ? result : (result as ImapSyncResult).folders).filter((f) => !isAllMail(f.name));
  const listed = new Map(folders.map((f) => [f.name, listedSet(f)]));
  // Whether each listed copy carries the inbox label, where the server told.
  const inboxOf = new Map<string, Set<number>>();
  for (const f of folders) if (f.inboxUids) inboxOf.set(f.name, new Set(f.inboxUids));
  const applied = (ref: RemoteRef): RemoteRef => {
    const inboxUids = inboxOf.get(ref.folder);
    if (!inboxUids || !listed.get(ref.folder)!.has(ref.uid)) return ref;
    const inbox = inboxUids.has(ref.uid);
    return inbox === ref.inbox ? ref : { ...ref, inbox };
  };
  // A copy the answer unlisted or relabelled.
  const touched = (ref: RemoteRef) => (ref.uid !== 0 && listed.get(ref.folder)?.has(ref.uid) === false) || applied(ref) !== ref;

  const now = new Date();
  const fresh = folders.flatMap((folder) =>
    folder.messages.map((item: ImapMessage) => ({
      item,
      message: messageFromFetched(account, item, now),
      ref: applied({ folder: item.folder, uid: item.uid, uidValidity: item.uidValidity }),
    })),
  );
  const involved = involvedMessages(mailbox, account.id, fresh, touched);

  const groups: Group[] = [];
  const byBase = new Map<string, Group>();
  const byMessageId = new Map<string, Group>();
  const byIdentity = new Map<string, Group>();
  const absorbed = new Set<string>();
  const join = (group: Group, refs: readonly RemoteRef[]) => {
    for (const ref of refs) addCopy(group, applied(ref));
  };

  for (const m of [...involved.singles, ...involved.sets.flat()]) {
    const messageId = remoteMessageIdOf(m);
    const identity = messageId ? undefined : identityKey(m);
    const found = messageId ? byMessageId.get(messageId) : identity ? byIdentity.get(identity) : undefined;
    if (found && found.base.id !== m.id && (messageId || found.base.remote?.folder !== m.remote?.folder)) {
      join(found, refsOf(m));
      addAll(found.extraLabels, m.labels);
      found.stamps = mergeStamps(found.stamps, m.stamps);
      absorbed.add(m.id);
      continue;
    }
    const group: Group = { base: m, copies: [], fresh: null, extraLabels: [], stamps: m.stamps, isNew: false, absorbed: false };
    join(group, refsOf(m));
    groups.push(group);
    byBase.set(m.id, group);
    if (messageId && !byMessageId.has(messageId)) byMessageId.set(messageId, group);
    if (identity) byIdentity.set(identity, group);
  }

  // Copies the server no longer lists in a folder it answered for have gone from it.
  for (const group of groups) {
    if (group.copies.some((ref) => ref.uid !== 0 && listed.get(ref.folder)?.has(ref.uid) === false)) {
      group.copies = group.copies.filter((ref) => ref.uid === 0 || listed.get(ref.folder)?.has(ref.uid) !== false);
    }
  }
  // Where two messages claim one copy, the one joined last holds it.
  const index = new CopyIndex((held, claim) => sortsBefore(held.base, claim.base) < 0);
  for (const group of groups) for (const ref of group.copies) index.claim(ref, group);

  const placeholders = new Placeholders(involved.placeholders.filter((m) => !absorbed.has(m.id)));
  for (const { item, message: fetched, ref } of fresh) {
    let byCopy = index.same(ref) ?? index.sameUid(ref.folder, ref.uid);
    if (!byCopy) {
      const placeholder = placeholders.take(item);
      if (placeholder) byCopy = byBase.get(placeholder.id);
    }
    if (byCopy?.absorbed) byCopy = undefined;
    const messageId = remoteMessageIdOf(fetched);
    let byId = messageId ? byMessageId.get(messageId) : undefined;
    if (byId?.absorbed) byId = undefined;
    let group: Group;
    if (byCopy && byId && byCopy !== byId) {
      const keep = folderPriority(byId.base.folder) < folderPriority(byCopy.base.folder) ? byId : byCopy;
      const gone = keep === byCopy ? byId : byCopy;
      for (const copy of gone.copies) {
        addCopy(keep, copy);
        index.add(copy, keep);
      }
      addAll(keep.extraLabels, gone.base.labels);
      addAll(keep.extraLabels, gone.extraLabels);
      keep.stamps = mergeStamps(keep.stamps, gone.stamps);
      gone.absorbed = true;
      absorbed.add(gone.base.id);
      group = keep;
    } else {
      group =
        byCopy ??
        byId ??
        (() => {
          const made: Group = { base: fetched, copies: [], fresh: null, extraLabels: [], stamps: undefined, isNew: true, absorbed: false };
          groups.push(made);
          byBase.set(fetched.id, made);
          return made;
        })();
    }
    if (messageId) byMessageId.set(messageId, group);
    // Copies an append or a move made without knowing the server's numbers give way to the server's copy.
    group.copies = group.copies.filter((copy) => copy.uid !== 0 && !(copy.uidValidity === 0 && copy.folder === ref.folder && copy.uid === ref.uid));
    group.fresh = fetched;
    addCopy(group, ref);
    index.add(ref, group);
  }

  const labels = syncServerLabels(
    mailbox.labels,
    folders.map((f) => f.name),
  );
  const serverIds = new Set([...serverLabelIds(mailbox.labels), ...serverLabelIds(labels)]);
  const labelIds = new Map<string, string>();
  const labelOf = (folder: string) => {
    let id = labelIds.get(folder);
    if (id === undefined) labelIds.set(folder, (id = labelIdForFolder(labels, folder)));
    return id;
  };

  const merged = new Map<string, Message | null>();
  const made: Message[] = [];
  for (const group of groups) {
    if (group.absorbed) continue;
    const message = group.copies.length ? settle(group, labelOf, serverIds) : null;
    if (group.isNew) {
      if (message) made.push(message);
    } else merged.set(group.base.id, message);
  }

  let changed = made.length > 0 || labels !== mailbox.labels;
  const messages: Message[] = [...made];
  for (const m of mailbox.messages) {
    if (absorbed.has(m.id)) {
      changed = true;
      continue;
    }
    const next = merged.has(m.id) ? merged.get(m.id)! : m.accountId === account.id && m.remote ? settleAlone(m, labelOf, serverIds) : m;
    if (next !== m) changed = true;
    if (next) messages.push(next);
  }
  return withSyncGaps(withServerFlags(changed ? { ...mailbox, messages, labels } : mailbox, account.id, folders), account.id, folders);
}

function settle(group: Group, labelOf: (folder: string) => string, serverIds: ReadonlySet<string>): Message {
  const base = group.base;
  const copies = group.copies;
  const basePrimary = base.remote ? copies.find((c) => sameCopy(c, base.remote!)) : undefined;
  const primary = basePrimary ?? [...copies].sort((a, b) => refPriority(a) - refPriority(b) || a.uid - b.uid)[0];
  const others = copies.filter((c) => c !== primary);
  const start = group.fresh && !group.isNew ? keepLocalState(base, group.fresh) : base;

  const copyLabels = labelIdsOfRefs(copies, labelOf);
  const labels: string[] = [];
  for (const id of [...group.extraLabels, ...start.labels]) {
    if (serverIds.has(id) && !copyLabels.includes(id)) continue;
    if (!labels.includes(id)) labels.push(id);
  }
  addAll(labels, copyLabels);

  // A message the server left where it was, or holds where such a message lives there,
  // keeps a placement that only exists here.
  const serverFolder = folderOfRef(primary);
  const serverSide = serverSideOf[base.folder];
  const stayed = serverSide !== undefined && ((!group.fresh && !!basePrimary) || serverFolder === serverSide);
  const folder = stayed ? base.folder : serverFolder;
  const boardLane = start.boardLane === 'archived' && folder !== 'archive' && !stayed ? 'pending' : start.boardLane;

  const unchanged =
    start === base &&
    folder === base.folder &&
    boardLane === base.boardLane &&
    sameRef(primary, base.remote) &&
    sameList(others, base.remotes, sameRef) &&
    sameList(labels, base.labels, (a, b) => a === b) &&
    sameList(group.stamps, base.stamps, (a, b) => a === b);
  if (unchanged) return base;
  const out: Message = { ...start, remote: primary, labels, folder, boardLane };
  if (stayed) for (const key of placementFields) if (base[key] !== undefined) (out as unknown as Record<string, unknown>)[key] = base[key];
  if (others.length) out.remotes = others;
  else delete out.remotes;
  if (group.stamps?.length) out.stamps = group.stamps;
  return out;
}
