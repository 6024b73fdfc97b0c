// Merging what a synchronisation answered into the mailbox: one local message per server
// message, however many server copies it has, keeping what exists only on this computer.
import {
  folderOfRef, folderPriority, isAllMail, labelIdForFolder, labelIdsOfRefs, serverLabelIds, syncServerLabels,
} from './folderMapping';
import {
  folderUidKey, identityKey, keepLocalState, messageFromFetched, placeholderMatch, refKey, refPriority, refsOf,
  remoteMessageIdOf,
} from './fetchedMessage';
import type { FolderCursor, FolderSync, ImapSyncResult } from './serverRecords';
import type { Account, Folder, Mailbox, Message, RemoteRef } from './types';

/**
 * Where each folder's last synchronisation stopped, from every copy the account's messages
 * hold. Copies made by an append or a move (UIDVALIDITY still 0) say nothing about the
 * folder's numbering and are left out.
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
  return [...cursors.values()];
}

interface Group {
  base: Message;
  copies: Map<string, RemoteRef>;
  fresh: Message | null;
  extraLabels: string[];
  stamps: string[] | undefined;
  isNew: boolean;
  absorbed: boolean;
}

const localOnlyFolders: ReadonlySet<Folder> = new Set(['snoozed', 'box', 'outbox']);

function addAll(list: string[], more: readonly string[] | undefined) {
  for (const item of more ?? []) if (!list.includes(item)) list.push(item);
}

function mergeStamps(mine: string[] | undefined, theirs: string[] | undefined): string[] | undefined {
  if (!theirs?.length) return mine;
  const out = [...(mine ?? [])];
  addAll(out, theirs);
  return out;
}

const sameRef = (a: RemoteRef | undefined, b: RemoteRef | undefined) =>
  a === b || (!!a && !!b && a.folder === b.folder && a.uid === b.uid && a.uidValidity === b.uidValidity && a.inbox === b.inbox);

const sameList = <T>(a: readonly T[] | undefined, b: readonly T[] | undefined, same: (x: T, y: T) => boolean) =>
  (a ?? []).length === (b ?? []).length && (a ?? []).every((x, i) => same(x, (b ?? [])[i]));

export function mergeImapSync(mailbox: Mailbox, account: Account, result: ImapSyncResult | readonly FolderSync[]): Mailbox {
  const folders = (Array.isArray(result) ? result : (result as ImapSyncResult).folders).filter((f) => !isAllMail(f.name));
  const listed = new Map(folders.map((f) => [f.name, new Set(f.uids)]));
  const inboxTable = new Map<string, boolean>();
  for (const f of folders) {
    if (!f.inboxUids) continue;
    const inbox = new Set(f.inboxUids);
    for (const uid of f.uids) inboxTable.set(folderUidKey(f.name, uid), inbox.has(uid));
  }
  const applied = (ref: RemoteRef): RemoteRef => {
    const inbox = inboxTable.get(folderUidKey(ref.folder, ref.uid));
    return inbox === undefined || inbox === ref.inbox ? ref : { ...ref, inbox };
  };

  const groups: Group[] = [];
  const byBase = new Map<string, Group>();
  const byMessageId = new Map<string, Group>();
  const byIdentity = new Map<string, Group>();
  const absorbed = new Set<string>();
  const join = (group: Group, refs: readonly RemoteRef[]) => {
    for (const ref of refs) {
      const a = applied(ref);
      group.copies.set(refKey(a), a);
    }
  };

  const own = mailbox.messages
    .filter((m) => m.accountId === account.id && m.remote)
    .sort((a, b) => folderPriority(a.folder) - folderPriority(b.folder) || a.id.localeCompare(b.id));
  for (const m of own) {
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
    const group: Group = { base: m, copies: new Map(), fresh: null, extraLabels: [], stamps: m.stamps, isNew: false, absorbed: false };
    join(group, refsOf(m));
    groups.push(group);
    byBase.set(m.id, group);
    if (messageId && !byMessageId.has(messageId)) byMessageId.set(messageId, group);
    if (identity) byIdentity.set(identity, group);
  }

  // Copies the server no longer lists in a folder it answered for have gone from it.
  for (const group of groups) {
    for (const [key, ref] of group.copies) {
      const uids = listed.get(ref.folder);
      if (ref.uid !== 0 && uids && !uids.has(ref.uid)) group.copies.delete(key);
    }
  }
  const byRef = new Map<string, Group>();
  const byFolderUid = new Map<string, Group>();
  const index = (group: Group, ref: RemoteRef) => {
    byRef.set(refKey(ref), group);
    if (ref.uid !== 0) byFolderUid.set(folderUidKey(ref.folder, ref.uid), group);
  };
  for (const group of groups) for (const ref of group.copies.values()) index(group, ref);

  let candidates = mailbox.messages.filter((m) => m.accountId === account.id && m.remote?.uid === 0 && !absorbed.has(m.id));
  const now = new Date();
  for (const folder of folders) {
    for (const item of folder.messages) {
      const fresh = messageFromFetched(account, item, now);
      const ref = applied({ folder: item.folder, uid: item.uid, uidValidity: item.uidValidity });
      let byCopy = byRef.get(refKey(ref)) ?? byFolderUid.get(folderUidKey(ref.folder, ref.uid));
      if (!byCopy) {
        const placeholder = placeholderMatch(candidates, item);
        if (placeholder) {
          // One placeholder stands for one server message.
          candidates = candidates.filter((c) => c !== placeholder);
          byCopy = byBase.get(placeholder.id);
        }
      }
      if (byCopy?.absorbed) byCopy = undefined;
      const messageId = fresh.remoteMessageId;
      let byId = messageId ? byMessageId.get(messageId) : undefined;
      if (byId?.absorbed) byId = undefined;
      let group: Group;
      if (byCopy && byId && byCopy !== byId) {
        const keep = folderPriority(byId.base.folder) < folderPriority(byCopy.base.folder) ? byId : byCopy;
        const gone = keep === byCopy ? byId : byCopy;
        for (const copy of gone.copies.values()) {
          keep.copies.set(refKey(copy), copy);
          index(keep, copy);
        }
        addAll(keep.extraLabels, gone.base.labels);
        addAll(keep.extraLabels, gone.extraLabels);
        keep.stamps = mergeStamps(keep.stamps, gone.stamps);
        gone.absorbed = true;
        absorbed.add(gone.base.id);
        group = keep;
      } else {
        group = byCopy ?? byId ?? (() => {
          const made: Group = { base: fresh, copies: new Map(), fresh: null, extraLabels: [], stamps: undefined, isNew: true, absorbed: false };
          groups.push(made);
          byBase.set(fresh.id, made);
          return made;
        })();
      }
      if (messageId) byMessageId.set(messageId, group);
      // Copies an append or a move made without knowing the server's numbers give way to the server's copy.
      for (const [key, copy] of group.copies) {
        if (copy.uid === 0 || (copy.uidValidity === 0 && copy.folder === ref.folder && copy.uid === ref.uid)) group.copies.delete(key);
      }
      group.fresh = fresh;
      group.copies.set(refKey(ref), ref);
      index(group, ref);
    }
  }

  const labels = syncServerLabels(mailbox.labels, folders.map((f) => f.name));
  const serverIds = new Set([...serverLabelIds(mailbox.labels), ...serverLabelIds(labels)]);
  const labelOf = (folder: string) => labelIdForFolder(labels, folder);

  const merged = new Map<string, Message | null>();
  const made: Message[] = [];
  for (const group of groups) {
    if (group.absorbed) continue;
    const message = group.copies.size ? settle(group, labelOf, serverIds) : null;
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
    if (!merged.has(m.id)) {
      messages.push(m);
      continue;
    }
    const next = merged.get(m.id);
    if (next !== m) changed = true;
    if (next) messages.push(next);
  }
  return changed ? { ...mailbox, messages, labels } : mailbox;
}

function settle(group: Group, labelOf: (folder: string) => string, serverIds: ReadonlySet<string>): Message {
  const base = group.base;
  const copies = [...group.copies.values()];
  const basePrimary = base.remote ? group.copies.get(refKey(base.remote)) : undefined;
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

  // A message the server left where it was keeps a placement that only exists here.
  const serverFolder = folderOfRef(primary);
  const stayed = !group.fresh && !!basePrimary && localOnlyFolders.has(base.folder);
  const folder = stayed ? base.folder : serverFolder;
  const boardLane = start.boardLane === 'archived' && folder !== 'archive' && !stayed ? 'pending' : start.boardLane;

  const unchanged = start === base && folder === base.folder && boardLane === base.boardLane && sameRef(primary, base.remote)
    && sameList(others, base.remotes, sameRef) && sameList(labels, base.labels, (a, b) => a === b)
    && sameList(group.stamps, base.stamps, (a, b) => a === b);
  if (unchanged) return base;
  const out: Message = { ...start, remote: primary, labels, folder, boardLane };
  if (others.length) out.remotes = others;
  else delete out.remotes;
  if (group.stamps?.length) out.stamps = group.stamps;
  return out;
}
