// The mail source over the shell's mail commands: IMAP and POP3 accounts fetched, merged
// and saved here; local changes pushed back; mail sent; new mail watched for.
import { accountAlertOf, imapServerArgs, isOutageCode, parseMailError, pop3ServerArgs } from '../accounts/mailCommands';
import { emptyMailbox } from '../model/mailbox';
import { refsOf } from '../model/fetchedMessage';
import { foldersToSync, inboxFolder, isAllMail, localFolder, lowestUid, needsInboxProbe, serverFolderFor } from '../model/folderMapping';
import { folderCursors, mergeImapSync } from '../model/imapMerge';
import { mergePop3Sync, pop3KnownUids } from '../model/pop3Merge';
import { keepSyncGaps } from '../model/syncGaps';
import { answerInParts } from '../model/syncParts';
import type { FolderSync, ImapSyncResult } from '../model/serverRecords';
import type { Account, Mailbox, Message, PendingOp, RemoteRef } from '../model/types';
import { toExportMessage } from '../views/menus/exportEml';
import { accountsToFetchAgain, type AccountFetchOutcome } from './fillingAccounts';
import { mailBridge, ownBytes, type MailBridge } from './mailBridge';
import { applyOps, tallyOps } from '../replica/ops';
import type { MailboxStore } from '../replica/stores';
import type { AccountAlert, MailTransport, SendOutcome, SyncProgress, TransportStats } from '../replica/transport';

export const imapOrigin = 'tus buzones conectados por IMAP, traídos por este equipo';
export const POLL_INTERVAL_MS = 120_000;
/** While an account's server cannot be reached, it is asked again this often: queued changes go out soon after it answers. */
export const RECOVERY_MS = 5_000;
// Letters per page of older mail, how many pages below the one taken are kept asked for, and how
// long a page asked ahead waits for the press that takes it.
const OLDER_PAGE = 100;
const OLDER_DEPTH = 2;
const OLDER_AHEAD_MS = 10_000;
// How long a new account's inbox asked ahead waits for the account's first fetch.
const INBOX_AHEAD_MS = 30_000;

// The longest a merged inbox waits for its frame before its saves go on (a hidden window draws none).
const FRAME_WAIT_MS = 100;

type Guard = (fetch: () => Promise<void>) => Promise<boolean>;

interface InboxAhead {
  accountId: string;
  server: string;
  answer: Promise<ImapSyncResult | null>;
}

interface OlderAhead {
  accountId: string;
  server: string;
  before: number;
  runs: number;
  at: number;
  answer: Promise<FolderSync | null>;
}

export interface ImapTransportOptions {
  store: MailboxStore;
  bridge?: MailBridge;
  seed?: () => Mailbox;
  pollMs?: number;
  recoveryMs?: number;
  olderDepth?: number;
}

/** Resolves once the next frame has been drawn, or after FRAME_WAIT_MS when none comes. */
function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, FRAME_WAIT_MS);
    if (typeof requestAnimationFrame !== 'function') return;
    // a task queued from the frame's callback runs once that frame has been painted
    requestAnimationFrame(() => {
      clearTimeout(timer);
      setTimeout(resolve);
    });
  });
}

/**
 * The `before` of each of the next `depth` pages below the page asked with `before`, as the
 * server picks them from the folder's UIDs: the lowest UID of a page is the next page's
 * `before`. Ends where no UID is left below. A `before` of 0 is a page from the top.
 */
export function followingPages(uids: readonly number[], before: number, depth: number): number[] {
  // The server lists them ascending: then the UIDs below are a head of the list, found by halving.
  let below = uids;
  let count = uids.length;
  if (ascending(uids)) {
    if (before > 0) count = firstAtLeast(uids, before);
  } else {
    below = (before > 0 ? uids.filter((uid) => uid < before) : [...uids]).sort((a, b) => a - b);
    count = below.length;
  }
  const out: number[] = [];
  for (let end = count - OLDER_PAGE; out.length < depth && end > 0; end -= OLDER_PAGE) out.push(below[end]);
  return out;
}

function ascending(uids: readonly number[]): boolean {
  for (let i = 1; i < uids.length; i++) if (uids[i] <= uids[i - 1]) return false;
  return true;
}

/** In an ascending list, the index of the first value at least `value` (the length when none is). */
function firstAtLeast(sorted: readonly number[], value: number): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export function syncableAccounts(mailbox: Mailbox): Account[] {
  return mailbox.accounts.filter((a) => a.provider !== 'local' && (a.provider === 'pop3' ? pop3ServerArgs(a) : imapServerArgs(a)) !== null);
}

/** Flags of an appended copy: a sent letter was read; a draft says it is one, as other clients expect. */
export function appendFlags(folder: Message['folder']): string[] {
  if (folder === 'sent') return ['\\Seen'];
  if (folder === 'drafts') return ['\\Seen', '\\Draft'];
  return [];
}

export function imapFlags(message: Pick<Message, 'unread' | 'starred'>): string[] {
  return [...(message.unread ? [] : ['\\Seen']), ...(message.starred ? ['\\Flagged'] : [])];
}

/** What only the transport knows about a message: where its server copies are. */
function withServerFields(message: Message, stored: Message | undefined): Message {
  if (!stored) return message;
  const same = message.remote === stored.remote && message.remotes === stored.remotes && message.remoteMessageId === stored.remoteMessageId;
  if (same) return message;
  const out: Message = { ...message };
  for (const key of ['remote', 'remotes', 'remoteMessageId'] as const) {
    if (stored[key] === undefined) delete out[key];
    else (out as unknown as Record<string, unknown>)[key] = stored[key];
  }
  return out;
}

/** The same operations, each put carrying the stored message's server copies and each account the gaps the transport holds. */
function keepingServerFields(stored: Mailbox, ops: readonly PendingOp[]): PendingOp[] {
  const byId = new Map(stored.messages.map((m) => [m.id, m]));
  return ops.map((op) => {
    if (op.kind === 'put') return { ...op, message: withServerFields(op.message, byId.get(op.message.id)) };
    if (op.kind === 'meta' && op.fields.accounts) return { ...op, fields: { ...op.fields, accounts: keepSyncGaps(op.fields.accounts, stored.accounts) } };
    return op;
  });
}

const attachmentsWithoutBytes = (message: Message) => message.attachments.filter((a) => !ownBytes(a));

export class ImapTransport implements MailTransport {
  readonly kind = 'imap' as const;
  readonly origin = imapOrigin;
  readonly simulated = false;
  private readonly store: MailboxStore;
  private readonly bridge: MailBridge;
  private readonly seed: () => Mailbox;
  private readonly pollMs: number;
  private readonly recoveryMs: number;
  private readonly olderDepth: number;
  // The IDLE watcher of each IMAP account: started for new accounts, started again when the
  // account's server settings change or its sign-in is mended.
  private readonly watchers = new Map<string, { key: string; stop: () => void; failing: boolean }>();
  private arrived: (() => void) | null = null;
  private recoveryTimer: ReturnType<typeof setTimeout> | null = null;
  private counters: TransportStats = { fetches: 0, pushes: 0, resets: 0 };
  private readonly folderNames = new Map<string, string[]>();
  private readonly accountAlerts = new Map<string, AccountAlert>();
  private readonly alertListeners = new Set<(alerts: AccountAlert[]) => void>();
  private readonly progressListeners = new Set<(progress: SyncProgress | null) => void>();
  // Fetches, pushes and every other write of the local store run one at a time: each reads
  // the stored mailbox when it starts and saves it when it ends.
  private queue: Promise<unknown> = Promise.resolve();
  private fetching: Promise<unknown> | null = null;
  private watching = false;
  private refreshWanted = false;
  // POP3 accounts whose last call left mail on the server: fetched again as soon as the
  // running fetch ends, while a window watches (`fillNext`).
  private fillWanted: string[] = [];
  private readonly filling = new Map<string, SyncProgress>();
  private fillNext: ((accountIds: string[]) => void) | null = null;
  // Hands a watching window what a fetch holds so far: a new account's inbox, before its other folders.
  private early: ((mailbox: Mailbox) => void) | null = null;
  private windowMailbox: () => Mailbox | null = () => null;
  private refreshRun: Promise<void> | null = null;
  private ownGuardBusy = false;
  // The pages of older mail below the one just taken, highest first, asked for while that one is
  // merged, saved and drawn: the next press takes the first when nothing could have changed what
  // it lists. More than one keeps the server busy between presses (the shell runs them in turn).
  private olderAhead: OlderAhead[] = [];
  // Counts the fetches and pushes that reached the servers: an answer asked before one is stale.
  private serverRuns = 0;
  // A new account's inbox, asked for while the account is saved; its first fetch takes it.
  private inboxAhead: InboxAhead | null = null;

  constructor(options: ImapTransportOptions) {
    this.store = options.store;
    this.bridge = options.bridge ?? mailBridge;
    this.seed = options.seed ?? emptyMailbox;
    this.pollMs = options.pollMs ?? POLL_INTERVAL_MS;
    this.recoveryMs = options.recoveryMs ?? RECOVERY_MS;
    this.olderDepth = Math.max(1, options.olderDepth ?? OLDER_DEPTH);
  }

  private serial<T>(work: () => Promise<T>): Promise<T> {
    const run = this.queue.then(work, work);
    this.queue = run.catch(() => undefined);
    return run;
  }

  private async stored(): Promise<Mailbox> {
    return (await this.store.load()) ?? this.seed();
  }

  // Folders.
  folderNamesOf(accountId: string): string[] {
    return this.folderNames.get(accountId) ?? [];
  }

  rememberFolders(accountId: string, names: readonly string[]): void {
    if (names.length === 0) return;
    const known = this.folderNamesOf(accountId);
    const fresh = names.filter((n, i) => !known.includes(n) && names.indexOf(n) === i);
    if (fresh.length) this.folderNames.set(accountId, [...known, ...fresh]);
  }

  // Alerts and progress.
  alerts(): AccountAlert[] {
    return [...this.accountAlerts.values()];
  }

  watchAlerts(listener: (alerts: AccountAlert[]) => void): () => void {
    this.alertListeners.add(listener);
    return () => this.alertListeners.delete(listener);
  }

  observe(listener: (progress: SyncProgress | null) => void): () => void {
    this.progressListeners.add(listener);
    return () => this.progressListeners.delete(listener);
  }

  clearAlert(accountId: string): void {
    this.forgetAlert(accountId);
  }

  private tellAlerts() {
    const list = this.alerts();
    for (const listener of this.alertListeners) listener(list);
    this.armRecovery();
  }

  /** While a watched account's server is out of reach, fetch again soon: its return is noticed within seconds. */
  private armRecovery() {
    if (this.recoveryTimer || !this.arrived) return;
    if (!this.alerts().some((a) => a.when === 'fetch' && isOutageCode(a.code))) return;
    this.recoveryTimer = setTimeout(() => {
      this.recoveryTimer = null;
      this.arrived?.();
    }, this.recoveryMs);
  }

  private noteFailure(accountId: string, when: 'fetch' | 'send', error: unknown) {
    const alert = accountAlertOf(accountId, when, error, new Date());
    if (!alert) return;
    this.accountAlerts.set(accountId, alert);
    this.tellAlerts();
  }

  private forgetAlert(accountId: string) {
    if (this.accountAlerts.delete(accountId)) this.tellAlerts();
  }

  private report(progress: SyncProgress | null) {
    for (const listener of this.progressListeners) listener(progress);
  }

  // Reading.
  /** Fetches every syncable account, or only those of `only` (a follow-up batch). */
  fetch(only?: readonly string[]): Promise<Mailbox> {
    const run = this.serial(() => this.fetchNow(only));
    this.fetching = run;
    void run
      .catch(() => undefined)
      .then(() => {
        if (this.fetching === run) this.fetching = null;
      });
    return run;
  }

  private async fetchNow(only?: readonly string[]): Promise<Mailbox> {
    this.counters.fetches++;
    this.serverRuns++;
    const found = await this.store.load();
    // Each account's merges land here as they come, so a failure keeps the folders already merged.
    const run = { mailbox: found ?? this.seed() };
    const outcomes: AccountFetchOutcome[] = [];
    for (const account of syncableAccounts(run.mailbox)) {
      if (only && !only.includes(account.id)) continue;
      try {
        const remaining = account.provider === 'pop3' ? await this.fetchPop3(run, account) : (await this.fetchImap(run, account), 0);
        outcomes.push({ accountId: account.id, remaining, failed: false });
      } catch (error) {
        outcomes.push({ accountId: account.id, remaining: 0, failed: true });
        this.noteFailure(account.id, 'fetch', error);
        this.report(null);
      }
    }
    this.followAccounts(run.mailbox, outcomes);
    const again = this.fillNext ? accountsToFetchAgain(outcomes, (this.windowMailbox() ?? run.mailbox).accounts, true) : [];
    for (const id of [...this.filling.keys()]) if (!again.includes(id)) this.filling.delete(id);
    // The band stays up between the batches of a filling mailbox.
    if (!again.length) this.report(null);
    try {
      if (run.mailbox !== found) await this.store.save(run.mailbox, { prune: true });
    } catch (error) {
      this.report(null);
      throw error;
    }
    if (again.length) this.fillNext?.(again);
    return run.mailbox;
  }

  /** One POP3 batch; answers how many messages the server still holds for the next one. */
  private async fetchPop3(run: { mailbox: Mailbox }, account: Account): Promise<number> {
    const label = account.name || account.email;
    const before = this.filling.get(account.id);
    this.report(before ?? { accountId: account.id, account: label, folder: 'INBOX', folderId: 'inbox', done: 0, total: 0, messages: 0, counts: 'messages' });
    const result = await this.bridge.pop3Sync(account, pop3KnownUids(run.mailbox, account.id));
    if (!result) return 0;
    run.mailbox = mergePop3Sync(run.mailbox, account, result);
    this.forgetAlert(account.id);
    const total = result.uids.length;
    const progress: SyncProgress = {
      accountId: account.id,
      account: label,
      folder: 'INBOX',
      folderId: 'inbox',
      done: total - result.remaining.length,
      total,
      messages: (before?.messages ?? 0) + result.messages.length,
      counts: 'messages',
    };
    this.report(progress);
    if (result.remaining.length) this.filling.set(account.id, progress);
    return result.remaining.length;
  }

  private async fetchImap(run: { mailbox: Mailbox }, account: Account): Promise<void> {
    const mailbox = run.mailbox;
    const probe = needsInboxProbe(mailbox, account.id);
    const cursors = folderCursors(mailbox, account.id);
    // A new account's inbox asked ahead is merged, shown and saved before the folder list is asked.
    const ahead = cursors.length || probe ? null : this.takeInboxAhead(account);
    const inbox = ahead ? await ahead : null;
    if (inbox) await this.mergeFirstRun(run, account, inbox, true);
    const names = await this.bridge.folders(account);
    if (names && names.length) this.rememberFolders(account.id, names);
    const known = this.folderNamesOf(account.id);
    const skip = known.filter(isAllMail);
    const label = account.name || account.email;
    if (cursors.length) {
      this.report({ accountId: account.id, account: label, folder: inboxFolder(known) ?? 'INBOX', folderId: 'inbox', done: 0, total: 1, messages: 0 });
      const result = await this.bridge.sync(account, cursors, skip, [], probe);
      if (!result) return;
      this.rememberFolders(
        account.id,
        result.folders.map((f) => f.name),
      );
      await this.mergeInParts(run, account, result.folders);
      this.forgetAlert(account.id);
      const count = result.folders.reduce((n, f) => n + f.messages.length, 0);
      this.report({ accountId: account.id, account: label, folder: 'INBOX', folderId: 'inbox', done: 1, total: 1, messages: count });
      return;
    }
    // A first run goes folder by folder, inbox first, so that the inbox shows before the rest arrives.
    const list = foldersToSync(known.length ? known : ['INBOX']);
    let done = 0;
    let count = 0;
    for (const folder of list) {
      const first = done === 0 && localFolder(folder) === 'inbox';
      const taken = first && inbox;
      const result = taken ? inbox : await this.bridge.sync(account, folderCursors(run.mailbox, account.id), skip, [folder], probe);
      if (!result) break;
      if (!taken) await this.mergeFirstRun(run, account, result, first);
      done++;
      count += result.folders.reduce((n, f) => n + f.messages.length, 0);
      this.report({ accountId: account.id, account: label, folder, folderId: localFolder(folder), done, total: list.length, messages: count });
    }
    this.forgetAlert(account.id);
  }

  /** One folder of a first run merged and saved; the inbox is shown to a watching window before its saves. */
  private async mergeFirstRun(run: { mailbox: Mailbox }, account: Account, result: ImapSyncResult, inbox: boolean): Promise<void> {
    this.rememberFolders(
      account.id,
      result.folders.map((f) => f.name),
    );
    await this.mergeInParts(run, account, result.folders, inbox ? this.early : null);
    await this.store.save(run.mailbox, { prune: true });
  }

  /**
   * Merges a sync answer into `run`; a big one part by part, each part but the last saved
   * before the next is merged, so a change made meanwhile is written between them. `show` is
   * handed the whole answer merged at once (cheaper than its parts one by one), and given a
   * frame to draw it before the parts and their saves take the thread.
   */
  private async mergeInParts(
    run: { mailbox: Mailbox },
    account: Account,
    folders: readonly FolderSync[],
    show: ((mailbox: Mailbox) => void) | null = null,
  ): Promise<void> {
    if (show) {
      const whole = mergeImapSync(run.mailbox, account, folders);
      if (whole !== run.mailbox) {
        show(whole);
        await afterNextFrame();
      }
    }
    const parts = answerInParts(folders);
    for (const [k, part] of parts.entries()) {
      const merged = mergeImapSync(run.mailbox, account, part);
      if (k < parts.length - 1 && merged !== run.mailbox) await this.store.save(merged, { prune: true });
      run.mailbox = merged;
    }
  }

  /** Asks for a new IMAP account's inbox at once, while the account is saved: its first fetch takes the answer. */
  inboxAheadOf(account: Account): void {
    const args = account.provider === 'pop3' ? null : imapServerArgs(account);
    if (!args) return;
    const answer = this.bridge.sync(account, [], [], ['INBOX'], false);
    answer.catch(() => undefined);
    const ahead: InboxAhead = { accountId: account.id, server: JSON.stringify(args), answer };
    this.inboxAhead = ahead;
    // Not taken in time (no fetch came): let go of it, and of the answer it holds.
    setTimeout(() => {
      if (this.inboxAhead === ahead) this.inboxAhead = null;
    }, INBOX_AHEAD_MS);
  }

  /** The inbox asked ahead for this account with these servers, while kept; taken once. Its failure is the fetch's. */
  private takeInboxAhead(account: Account): Promise<ImapSyncResult | null> | null {
    const ahead = this.inboxAhead;
    if (!ahead || ahead.accountId !== account.id) return null;
    this.inboxAhead = null;
    if (ahead.server !== JSON.stringify(imapServerArgs(account))) return null;
    return ahead.answer;
  }

  async peek(options: { only?: readonly string[] } = {}): Promise<Mailbox | null> {
    if (options.only && options.only.length > 0 && this.store.loadOnly) return this.store.loadOnly(options.only);
    return this.store.load();
  }

  older(mailbox: Mailbox, accountId: string, folder: string): Promise<Mailbox | null> {
    const account = mailbox.accounts.find((a) => a.id === accountId);
    if (!this.bridge.older || !account || account.provider === 'pop3') return Promise.resolve(null);
    const known = [...this.folderNamesOf(accountId)];
    const server = serverFolderFor(folder, known);
    if (!server) return Promise.resolve(null);
    return this.serial(async () => {
      const stored = (await this.store.load()) ?? mailbox;
      const before = lowestUid(stored, accountId, server);
      const ahead = this.takeOlderAhead(accountId, server, before);
      const answer = (ahead && (await ahead.catch(() => undefined))) ?? (await this.bridge.older!(account, server, before, OLDER_PAGE));
      if (!answer) return null;
      // The pages below are asked for before this one is merged: the server works meanwhile.
      this.askOlderAhead(account, server, followingPages(answer.uids, before, this.olderDepth));
      const merged = mergeImapSync(stored, account, [answer]);
      await this.store.save(merged, { prune: false });
      return merged;
    });
  }

  /** Keeps exactly the pages `befores` asked for, in that order: those already asked stay, the rest are asked now. */
  private askOlderAhead(account: Account, server: string, befores: readonly number[]) {
    const held = this.olderAhead;
    this.olderAhead = befores.map((before) => {
      const kept = held.find((a) => a.accountId === account.id && a.server === server && a.before === before && a.runs === this.serverRuns);
      if (kept) return kept;
      const answer = this.bridge.older!(account, server, before, OLDER_PAGE);
      answer.catch(() => undefined);
      const ahead: OlderAhead = { accountId: account.id, server, before, runs: this.serverRuns, at: Date.now(), answer };
      // Not taken in time: let go of it.
      setTimeout(() => {
        this.olderAhead = this.olderAhead.filter((a) => a !== ahead);
      }, OLDER_AHEAD_MS);
      return ahead;
    });
  }

  /** The page asked ahead for exactly this, when no fetch or push ran since and it is fresh; taken once. Any other is let go. */
  private takeOlderAhead(accountId: string, server: string, before: number): Promise<FolderSync | null> | null {
    const [ahead, ...rest] = this.olderAhead;
    this.olderAhead = [];
    if (!ahead || ahead.accountId !== accountId || ahead.server !== server || ahead.before !== before) return null;
    if (ahead.runs !== this.serverRuns || Date.now() - ahead.at > OLDER_AHEAD_MS) return null;
    this.olderAhead = rest;
    return ahead.answer;
  }

  search(query: string, options?: { accountId?: string }): Promise<string[] | null> {
    return this.store.searchMessages ? this.store.searchMessages(query, options) : Promise.resolve(null);
  }

  stats(): TransportStats {
    return { ...this.counters, ...(this.counters.lastPush ? { lastPush: { ...this.counters.lastPush } } : {}) };
  }

  // Writing.
  saveLocal(mailbox: Mailbox): Promise<void> {
    return this.serial(async () => {
      const stored = await this.store.load();
      const byId = new Map((stored?.messages ?? []).map((m) => [m.id, m]));
      const messages = mailbox.messages.map((m) => withServerFields(m, byId.get(m.id)));
      await this.store.save({ ...mailbox, accounts: stored ? keepSyncGaps(mailbox.accounts, stored.accounts) : mailbox.accounts, messages });
    });
  }

  applyLocal(ops: readonly PendingOp[]): Promise<void> {
    if (ops.length === 0) return Promise.resolve();
    return this.serial(async () => {
      const stored = await this.stored();
      await this.record(stored, ops, []);
    });
  }

  reset(): Promise<Mailbox> {
    return this.serial(async () => {
      this.counters.resets++;
      await this.store.clear();
      return this.fetchNow();
    });
  }

  push(ops: readonly PendingOp[]): Promise<void> {
    if (ops.length === 0) return Promise.resolve();
    return this.serial(async () => {
      this.counters.pushes++;
      this.serverRuns++;
      const stored = await this.stored();
      this.counters.lastPush = tallyOps(stored, ops);
      const byId = new Map(stored.messages.map((m) => [m.id, m]));
      // Accounts are judged by what this very push leaves: a removed account's mail stays on its server.
      const meta = [...ops].reverse().find((op) => op.kind === 'meta');
      const accounts = meta?.kind === 'meta' && meta.fields.accounts ? meta.fields.accounts : stored.accounts;
      const kept = new Set(accounts.map((a) => a.id));
      const replacements: Message[] = [];
      let done = 0;
      try {
        for (const op of ops) {
          if (op.kind === 'drop') await this.dropOnServer(stored, byId.get(op.id), op.local === true, kept);
          else if (op.kind === 'put' && op.local !== true) {
            const before = byId.get(op.message.id);
            const after = withServerFields(op.message, before);
            const uploaded = await this.upload(stored, before, after);
            if (uploaded !== after) replacements.push(uploaded);
          }
          done++;
        }
      } catch (error) {
        // What the servers already did is recorded, so that a retry does not do it twice.
        await this.record(stored, ops.slice(0, done), replacements).catch(() => undefined);
        throw error;
      }
      await this.record(stored, ops, replacements);
    });
  }

  private async record(stored: Mailbox, ops: readonly PendingOp[], replacements: readonly Message[]): Promise<void> {
    if (ops.length === 0 && replacements.length === 0) return;
    const applied = applyOps(stored, [...keepingServerFields(stored, ops), ...replacements.map((message) => ({ kind: 'put' as const, message }))]);
    await this.store.save(applied, { prune: false });
    const dropped = ops.flatMap((op) => (op.kind === 'drop' ? [op.id] : []));
    if (dropped.length && this.store.forgetMessages) await this.store.forgetMessages(dropped);
  }

  private async dropOnServer(stored: Mailbox, message: Message | undefined, local: boolean, kept: ReadonlySet<string>) {
    if (local || !message?.remote || !kept.has(message.accountId)) return;
    const account = stored.accounts.find((a) => a.id === message.accountId);
    if (!account) return;
    const pop3 = account.provider === 'pop3';
    if (!(pop3 ? pop3ServerArgs(account) : imapServerArgs(account))) return;
    const copies = refsOf(message).filter((r) => r.uid !== 0);
    if (copies.length === 0) throw new Error('imap: el mensaje todavía no tiene UID en el servidor');
    if (pop3) {
      const uid = message.remote.uid || copies[0].uid;
      const deleted = await this.bridge.pop3Forget(account, [uid]);
      if (!(typeof deleted === 'number' && deleted > 0)) throw new Error(`pop3: el servidor no borró ${uid}`);
      return;
    }
    const byFolder = new Map<string, number[]>();
    for (const ref of copies) byFolder.set(ref.folder, [...(byFolder.get(ref.folder) ?? []), ref.uid]);
    for (const [folder, uids] of byFolder) {
      if (!(await this.bridge.remove(account, folder, uids))) throw new Error(`imap: el servidor no borró ${uids.join(', ')} de ${folder}`);
    }
  }

  private async readBytes(message: Message): Promise<{ bytes: Map<string, string>; missing: string[] }> {
    const bytes = new Map<string, string>();
    for (const a of message.attachments) {
      const own = ownBytes(a);
      if (own) bytes.set(a.id, own);
    }
    const missing: string[] = [];
    for (const a of attachmentsWithoutBytes(message)) {
      const cached = await this.bridge.cacheRead(a.id, a.name);
      if (cached) bytes.set(a.id, cached);
      else missing.push(a.name);
    }
    return { bytes, missing };
  }

  private async upload(stored: Mailbox, before: Message | undefined, after: Message): Promise<Message> {
    const account = stored.accounts.find((a) => a.id === after.accountId);
    if (!account || account.provider === 'pop3' || !imapServerArgs(account)) return after;
    const names = [...this.folderNamesOf(account.id)];
    for (const m of stored.messages) {
      if (m.accountId === account.id && m.remote && !names.includes(m.remote.folder)) names.push(m.remote.folder);
    }
    const target = serverFolderFor(after.folder, names);

    if (!before?.remote) {
      if ((after.folder !== 'drafts' && after.folder !== 'sent') || !target) return after;
      const { bytes } = await this.readBytes(after);
      const uid = await this.bridge.append(account, target, toExportMessage(after, bytes), appendFlags(after.folder));
      if (uid === null) throw new Error('imap: no hay escritorio para subir el mensaje');
      return { ...after, remote: { folder: target, uid, uidValidity: 0 } };
    }

    const copy = before.remote.uid ? before.remote : (before.remotes ?? []).find((r) => r.uid !== 0);
    if (!copy) return after;
    let working: RemoteRef = copy;
    let moved = false;
    if (target && target !== copy.folder) {
      if (after.folder === 'archive' && this.bridge.archive) {
        if ((await this.bridge.archive(account, copy.folder, [copy.uid])) === true) {
          return this.withPrimary(after, before, copy, { folder: target, uid: 0, uidValidity: 0, inbox: false });
        }
      }
      const uid = await this.bridge.move(account, copy.folder, target, [copy.uid]);
      if (uid === null) throw new Error(`imap: el servidor no movió ${copy.uid}`);
      working = { folder: target, uid, uidValidity: 0 };
      moved = true;
    }
    const answer = () => (moved ? this.withPrimary(after, before, copy, working) : after);
    if (working.uid === 0) return answer();

    const old = imapFlags(before);
    const now = imapFlags(after);
    const added = now.filter((f) => !old.includes(f));
    const removed = old.filter((f) => !now.includes(f));
    const others = refsOf(before).filter((r) => r.uid !== 0 && r !== copy);
    for (const ref of [working, ...others]) {
      if (added.length && !(await this.bridge.store(account, ref.folder, [ref.uid], added, true))) {
        throw new Error(`imap: el servidor no marcó ${ref.uid}`);
      }
      if (removed.length && !(await this.bridge.store(account, ref.folder, [ref.uid], removed, false))) {
        throw new Error(`imap: el servidor no desmarcó ${ref.uid}`);
      }
    }
    return answer();
  }

  /** The message with its new primary copy; the copy it left is gone from the server. */
  private withPrimary(after: Message, before: Message, left: RemoteRef, primary: RemoteRef): Message {
    const others = refsOf(before).filter((r) => r !== left && r !== before.remote);
    const out: Message = { ...after, remote: primary };
    if (others.length) out.remotes = others;
    else delete out.remotes;
    return out;
  }

  async send(message: Message, account: Account): Promise<SendOutcome> {
    if (!account.servers?.smtp) return { ok: false, code: 'config', detail: 'el buzón no tiene servidor de salida' };
    const { bytes, missing } = await this.readBytes(message);
    if (missing.length) return { ok: false, code: 'attachments', detail: missing.join(' · ') };
    let result;
    try {
      result = await this.bridge.send(account, toExportMessage(message, bytes));
    } catch (error) {
      this.noteFailure(account.id, 'send', error);
      const { code, detail } = parseMailError(error);
      return { ok: false, code, ...(detail ? { detail } : {}) };
    }
    if (!result) return { ok: false, code: 'config', detail: 'el motor de envío no está disponible en este equipo' };
    if (result.ok) return { ok: true, ...(result.detail ? { detail: result.detail } : {}) };
    const code = result.code || 'unknown';
    this.noteFailure(account.id, 'send', result.detail ? `${code}: ${result.detail}` : code);
    return { ok: false, code, ...(result.detail ? { detail: result.detail } : {}) };
  }

  // Watching.
  watch(callback: (mailbox: Mailbox) => void, guard?: Guard, current?: () => Mailbox | null): () => void {
    if (this.watching) return () => undefined;
    this.watching = true;
    let stopped = false;
    const refresh = () => {
      if (!stopped) void this.refresh(callback, guard, () => !stopped);
    };
    // Without an account to fetch, a poll would only read the whole local store again.
    const poll = () => {
      const mailbox = current?.();
      if (!mailbox || syncableAccounts(mailbox).length > 0) refresh();
    };
    const timer = setInterval(poll, this.pollMs);
    this.windowMailbox = () => current?.() ?? null;
    this.fillNext = (accountIds) => {
      if (stopped) return;
      this.fillWanted = [...new Set([...this.fillWanted, ...accountIds])];
      void this.drain(callback, guard ?? ((run) => this.ownGuard(run)), () => !stopped);
    };
    this.arrived = refresh;
    this.early = (mailbox) => {
      if (!stopped) callback(mailbox);
    };
    void this.stored()
      .then((mailbox) => {
        if (!stopped) this.followAccounts(mailbox, []);
      })
      .catch(() => undefined);
    return () => {
      stopped = true;
      this.watching = false;
      this.fillNext = null;
      this.fillWanted = [];
      this.windowMailbox = () => null;
      this.arrived = null;
      this.early = null;
      clearInterval(timer);
      if (this.recoveryTimer) clearTimeout(this.recoveryTimer);
      this.recoveryTimer = null;
      for (const watcher of this.watchers.values()) watcher.stop();
      this.watchers.clear();
    };
  }

  /**
   * Keeps one watcher per IMAP account of the mailbox while a window watches: new accounts
   * get one at once, removed ones lose theirs, and one whose settings changed, or whose
   * watcher could not sign in while this fetch could, starts again with the stored
   * credential.
   */
  private followAccounts(mailbox: Mailbox, outcomes: readonly AccountFetchOutcome[]) {
    if (!this.arrived) return;
    const wanted = new Map<string, Account>();
    for (const account of syncableAccounts(mailbox)) if (account.provider !== 'pop3') wanted.set(account.id, account);
    for (const [id, watcher] of [...this.watchers]) {
      const account = wanted.get(id);
      const fetched = outcomes.some((o) => o.accountId === id && !o.failed);
      if (account && watcher.key === JSON.stringify(imapServerArgs(account)) && !(watcher.failing && fetched)) continue;
      watcher.stop();
      this.watchers.delete(id);
    }
    for (const [id, account] of wanted) {
      if (this.watchers.has(id)) continue;
      const watcher: { key: string; stop: () => void; failing: boolean } = {
        key: JSON.stringify(imapServerArgs(account)),
        stop: () => undefined,
        failing: false,
      };
      this.watchers.set(id, watcher);
      watcher.stop = this.bridge.watch(account, (event) => {
        if (this.watchers.get(id) !== watcher) return;
        if (event.state === 'arrived') this.arrived?.();
        else if (event.state === 'reconnecting') {
          watcher.failing = true;
          if (event.detail) this.noteFailure(id, 'fetch', event.detail);
        } else if (event.state === 'idle') {
          // The server answers again: a fetch clears the alert and lets the queued changes go.
          const back = watcher.failing || this.accountAlerts.has(id);
          watcher.failing = false;
          if (back) this.arrived?.();
        }
      });
    }
  }

  /**
   * One fetch at a time through the window's guard. A request while a fetch runs is not
   * lost: one more fetch follows the running one (mail that arrived during it may have
   * come too late for it).
   */
  refresh(callback: (mailbox: Mailbox) => void, guard: Guard = (run) => this.ownGuard(run), live: () => boolean = () => true): Promise<void> {
    this.refreshWanted = true;
    return this.drain(callback, guard, live);
  }

  /** Runs the wanted fetches one after another: a full one when asked for, else the next batch of the filling accounts. */
  private drain(callback: (mailbox: Mailbox) => void, guard: Guard, live: () => boolean): Promise<void> {
    if (this.refreshRun) return this.refreshRun;
    this.refreshRun = (async () => {
      try {
        let refused = 0;
        while ((this.refreshWanted || this.fillWanted.length > 0) && live() && refused < 100) {
          if (this.fetching) await this.settled();
          const full = this.refreshWanted;
          // An account removed meanwhile is not fetched again.
          const held = new Set((this.windowMailbox()?.accounts ?? []).map((a) => a.id));
          const only = full ? undefined : this.fillWanted.filter((id) => held.has(id));
          this.refreshWanted = false;
          this.fillWanted = [];
          if (only && only.length === 0) continue;
          let ran = true;
          try {
            ran = await guard(async () => callback(await this.fetch(only)));
          } catch {
            // account failures are alerts; anything else waits for the next poll
          }
          refused = ran ? 0 : refused + 1;
          if (!ran) {
            if (only) this.fillWanted = [...new Set([...only, ...this.fillWanted])];
            else this.refreshWanted = true;
            await this.settled();
          }
        }
      } finally {
        this.refreshRun = null;
        this.fillWanted = [];
        // A batch that was not followed leaves no band behind.
        if (!this.fetching) this.report(null);
      }
    })();
    return this.refreshRun;
  }

  /** Waits until no fetch runs, and a little after, so that the fetch's own caller has let go. */
  private async settled(): Promise<void> {
    if (this.fetching) await this.fetching.catch(() => undefined);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }

  private async ownGuard(run: () => Promise<void>): Promise<boolean> {
    if (this.ownGuardBusy) return false;
    this.ownGuardBusy = true;
    try {
      await run();
    } finally {
      this.ownGuardBusy = false;
    }
    return true;
  }
}
