// Accounts and synchronisation: fetching on request, older mail, pushing again, starting
// over, restoring a backup, alerts, and adding, changing and removing accounts.
import { mailOauthStart } from '../../accounts/mailCommands';
import { mergeImportedMessages, messageFromImport, type ImportItem } from '../../import/mapping';
import type { ImportResult } from '../../import/types';
import {
  checkSavedAccount,
  clientSecretFor,
  probeForm,
  protocolsToCheck,
  receiptOf,
  type AccountForm,
  type ProbeOutcome,
  type Protocol,
} from '../../accounts/providers';
import { credentialsToAskAgain } from '../../accounts/restoredCredentials';
import { forgetSecret, isOAuthReference, passwordReference, storeSecret } from '../../accounts/secrets';
import { setDateFormat } from '../../i18n/dates';
import { cleanMailboxFromFile } from '../../shared/safe';
import { olderKey } from '../../model/folderView';
import { normalizeMailbox } from '../../model/mailbox';
import { idsGrown, idsOf } from '../../model/messageIds';
import { readableMailbox, unreadableCount, UnreadableRecords } from '../../model/readable';
import { searchMailbox, type SearchResult } from '../../model/search';
import { dropAccount } from '../../model/operations';
import type { Account, Mailbox, Message } from '../../model/types';
import type { StoreContext } from '../context';
import type { ViewState } from '../state';

export interface AddAccountResult {
  ok: boolean;
  persisted: boolean;
  error?: string;
}

export interface RemovedCounts {
  messages: number;
  events: number;
  signatures: number;
  boxes: number;
}

export interface RemoveAccountResult {
  ok: boolean;
  removed: RemovedCounts;
  credentialForgotten: boolean;
}

export const referenceOf = (account: Account) => account.credentialRef || passwordReference(account.email);

function neutralView(mailbox: Mailbox): Partial<ViewState> {
  const active = mailbox.settings.activeAccountId;
  return {
    mailbox,
    accountId: mailbox.accounts.some((a) => a.id === active) ? active : '',
    openId: null,
    revealId: null,
    selectedId: null,
    openOrigin: null,
    openBoxId: null,
    boxOrigin: null,
    confirmDelete: null,
    lastTrash: null,
    selection: [],
    letterWindows: [],
    burning: [],
    boxPulse: {},
  };
}

export function accountActions(ctx: StoreContext) {
  const { get, set, env, coordinator } = ctx;
  const mutate = (op: (m: Mailbox) => Mailbox) => get().mutate(op);
  const cancelTimers = () => {
    for (const key of ['reveal', 'burn'] as const) {
      if (ctx.timers[key]) clearTimeout(ctx.timers[key]!);
      ctx.timers[key] = null;
    }
  };

  return {
    async refreshInbox() {
      if (ctx.isFetching()) return;
      await ctx.guardedFetch(async () => {
        set({ refreshing: true });
        try {
          const since = coordinator.pushSeq;
          const fetched = await env.transport.fetch();
          get().mergeFetched(fetched, { rebase: false, since });
        } catch {
          ctx.toast('error', 'transport.refreshFailed', { description: ctx.text('transport.refreshFailedHint') });
        } finally {
          set({ refreshing: false });
        }
      });
    },

    async loadOlder() {
      const s = get();
      const mailbox = s.mailbox;
      const { transport } = env;
      if (s.loadingOlder || !transport.older || !mailbox) return;
      const { folder } = s;
      const shownKey = olderKey(s.accountId, folder);
      if (s.olderDone.includes(shownKey)) return;
      // With every account shown, each account that may still hold older mail is asked in turn.
      const asked = s.accountId ? [s.accountId] : mailbox.accounts.map((a) => a.id).filter((id) => !s.olderDone.includes(olderKey(id, folder)));
      if (!asked.length) return;
      set({ loadingOlder: true });
      try {
        for (const accountId of asked) {
          const answer = await transport.older(get().mailbox ?? mailbox, accountId, folder);
          if (!answer) continue;
          const current = get().mailbox ?? mailbox;
          const held = idsOf(current.messages);
          const fresh = answer.messages.filter((m) => !held.has(m.id));
          if (fresh.length) {
            coordinator.adopt(answer);
            const next = normalizeMailbox({ ...current, messages: [...current.messages, ...fresh] });
            idsGrown(current.messages, next.messages, fresh);
            get().scheduleSave(next);
            set({ mailbox: next });
          } else {
            set({ olderDone: [...get().olderDone, olderKey(accountId, folder)] });
          }
        }
        const done = get().olderDone;
        if (!s.accountId && mailbox.accounts.every((a) => done.includes(olderKey(a.id, folder)))) set({ olderDone: [...done, shownKey] });
      } catch {
        ctx.toast('error', 'transport.olderFailed', { description: ctx.text('transport.refreshFailedHint') });
      } finally {
        set({ loadingOlder: false });
      }
    },

    retrySync(): Promise<void> {
      ctx.cancelSaveTimer();
      const mailbox = get().mailbox;
      return mailbox ? get().persistMailbox(mailbox) : Promise.resolve();
    },

    async reset() {
      ctx.cancelSaveTimer();
      const mailbox = await coordinator.reset();
      setDateFormat(mailbox.settings.dateFormat);
      cancelTimers();
      set(neutralView(mailbox));
    },

    async restoreBackup(
      backup: { mailbox: Mailbox; attachments?: Record<string, string> },
      writeCache?: (id: string, name: string, bytes: string) => Promise<boolean>,
    ) {
      // Every record is checked before anything changes: a record the page cannot read would throw in every later draw.
      const readable = readableMailbox(backup.mailbox);
      if (unreadableCount(readable.skipped)) throw new UnreadableRecords(readable.skipped);
      // A secret kept here for an account that now names another server is asked for again,
      // forgotten only once the restored mailbox is saved: a restore that fails leaves it.
      const stale = credentialsToAskAgain(get().mailbox?.accounts ?? [], readable.mailbox.accounts, referenceOf);
      ctx.cancelSaveTimer();
      // A backup is a file from outside: its colours end up in styles.
      const mailbox = await coordinator.restore(cleanMailboxFromFile(readable.mailbox));
      setDateFormat(mailbox.settings.dateFormat);
      cancelTimers();
      set({ ...neutralView(mailbox), lastRuleApply: null });
      for (const reference of stale) await forgetSecret(reference);
      let cached = 0;
      const bytes = backup.attachments ?? {};
      for (const message of mailbox.messages) {
        for (const attachment of message.attachments) {
          const data = bytes[attachment.id];
          if (data === undefined || !writeCache) continue;
          if (await writeCache(attachment.id, attachment.name, data).catch(() => false)) cached++;
        }
      }
      return { messages: mailbox.messages.length, accounts: mailbox.accounts.length, cached };
    },

    dismissAccountAlert(accountId: string) {
      env.transport.clearAlert?.(accountId);
      set({ accountAlerts: get().accountAlerts.filter((a) => a.accountId !== accountId) });
    },

    async addAccount(account: Account, secret?: string): Promise<AddAccountResult> {
      let persisted = env.desktop();
      if (!(account.auth === 'oauth' && !secret)) {
        const stored = await storeSecret(referenceOf(account), secret ?? '');
        if (!stored.ok) return { ok: false, persisted: false, error: stored.error };
        persisted = stored.persisted;
      }
      env.transport.inboxAheadOf?.(account);
      mutate((m) => ({ ...m, accounts: [...m.accounts, account] }));
      void get().persistAndRefresh();
      return { ok: true, persisted };
    },

    async updateAccount(account: Account, secret?: string, previousReference?: string): Promise<AddAccountResult> {
      const reference = referenceOf(account);
      const replace = () => mutate((m) => ({ ...m, accounts: m.accounts.map((a) => (a.id === account.id ? account : a)) }));
      const stillUsed = (ref: string) => (get().mailbox?.accounts ?? []).some((a) => referenceOf(a) === ref);
      // A mended password or server is tried at once: its mail and its watcher start without a restart.
      const before = get().mailbox?.accounts.find((a) => a.id === account.id);
      const reach = (a: Account | undefined) => JSON.stringify([a?.servers, a?.provider, a?.email]);
      const syncNow = () => void get().persistAndRefresh();
      if (secret !== undefined && secret !== '') {
        const stored = await storeSecret(reference, secret);
        if (!stored.ok) return { ok: false, persisted: false, error: stored.error };
        replace();
        if (previousReference && previousReference !== reference && !stillUsed(previousReference)) {
          await forgetSecret(previousReference);
        }
        env.transport.clearAlert?.(account.id);
        syncNow();
        return { ok: true, persisted: stored.persisted };
      }
      if (previousReference && previousReference !== reference) {
        // A password is named by the address and must come again; an OAuth grant was stored by its sign-in.
        if (!isOAuthReference(reference)) return { ok: false, persisted: false, error: 'credential' };
        replace();
        if (!stillUsed(previousReference)) await forgetSecret(previousReference);
        return { ok: true, persisted: true };
      }
      replace();
      if (reach(before) !== reach(account)) syncNow();
      return { ok: true, persisted: true };
    },

    async removeAccount(accountId: string, options: { keepMessages?: boolean } = {}): Promise<RemoveAccountResult> {
      const mailbox = get().mailbox;
      const zero = { messages: 0, events: 0, signatures: 0, boxes: 0 };
      if (!mailbox) return { ok: false, removed: zero, credentialForgotten: true };
      const account = mailbox.accounts.find((a) => a.id === accountId);
      if (!account) return { ok: true, removed: zero, credentialForgotten: true };
      let removed: RemovedCounts = zero;
      mutate((m) => {
        const result = dropAccount(m, accountId);
        removed = options.keepMessages ? { ...result.removed, messages: 0 } : result.removed;
        return options.keepMessages ? { ...result.mailbox, messages: m.messages } : result.mailbox;
      });
      if (get().accountId === accountId) set({ accountId: '' });
      const reference = referenceOf(account);
      // Another account may sign in with the same credential: it stays then.
      const shared = (get().mailbox?.accounts ?? []).some((a) => referenceOf(a) === reference);
      const credentialForgotten = shared ? false : await forgetSecret(reference);
      return { ok: true, removed, credentialForgotten };
    },

    setAccountColor(accountId: string, color: string) {
      mutate((m) => {
        const account = m.accounts.find((a) => a.id === accountId);
        if (!account || account.color === color) return m;
        return { ...m, accounts: m.accounts.map((a) => (a.id === accountId ? { ...a, color } : a)) };
      });
    },

    async probeAccount(form: AccountForm, protocol: Protocol): Promise<ProbeOutcome | null> {
      const outcome = await probeForm(form, protocol);
      if (outcome) return outcome;
      const t = env.transport as unknown as { testAccount?: (f: AccountForm, p: Protocol) => Promise<ProbeOutcome> };
      if (!t.testAccount) return null;
      try {
        return await t.testAccount(form, protocol);
      } catch {
        return null;
      }
    },

    async search(query: string, options: { accountId?: string } = {}): Promise<SearchResult> {
      const mailbox = get().mailbox;
      if (!mailbox) return { messages: [], contacts: [], labels: [] };
      return searchMailbox(env.transport as never, mailbox, query, options);
    },

    async checkAccount(accountId: string): Promise<ProbeOutcome[]> {
      const account = get().mailbox?.accounts.find((a) => a.id === accountId);
      if (!account) return [];
      const outcomes: ProbeOutcome[] = [];
      let check = account.check;
      for (const protocol of protocolsToCheck(receiptOf(account.provider))) {
        const outcome = await checkSavedAccount(account, protocol);
        if (!outcome) continue;
        outcomes.push(outcome);
        const entry = { ok: outcome.ok, code: outcome.code, ...(outcome.detail ? { detail: outcome.detail } : {}) };
        check = { ...(check ?? {}), [protocol]: entry, at: new Date().toISOString() } as Account['check'];
      }
      if (outcomes.length) {
        mutate((m) => ({ ...m, accounts: m.accounts.map((a) => (a.id === accountId ? { ...a, check } : a)) }));
      }
      return outcomes;
    },

    async reconnectAccount(accountId: string): Promise<{ ok: boolean; code: string; detail?: string }> {
      const account = get().mailbox?.accounts.find((a) => a.id === accountId);
      const oauth = account && (account.auth === 'oauth' || account.credentialRef?.startsWith('oauth:')) ? account.oauth : undefined;
      if (!account || !oauth) return { ok: false, code: 'config' };
      const answer = await mailOauthStart({
        email: account.email,
        provider: oauth.provider,
        clientId: oauth.clientId,
        tenant: oauth.tenant ?? '',
        clientSecret: clientSecretFor(oauth.provider, oauth.clientId),
        language: ctx.language(),
      });
      if (!answer) return { ok: false, code: 'unavailable' };
      if (!answer.ok) return { ok: false, code: answer.code ?? 'oauth', ...(answer.detail ? { detail: answer.detail } : {}) };
      env.transport.clearAlert?.(accountId);
      set({ accountAlerts: env.transport.alerts?.() ?? [] });
      await get().retrySync();
      await get().init();
      return { ok: true, code: 'ok' };
    },

    async importMail(accountId: string, cancelled?: () => boolean): Promise<ImportResult | null> {
      const files = await env.pickMailFiles();
      // A cancel can overtake the answer (the shell had read everything when it came): it still wins.
      // An answer cut part way (a cancel after some of it went) arrives as no answer at all.
      if (cancelled?.()) return { added: 0, skipped: 0, files: 0, boxes: 0, problems: [] };
      if (!files) return null;
      const mailbox = get().mailbox;
      if (!mailbox) return null;
      if (!files.length) return { added: 0, skipped: 0, files: 0, boxes: 0, problems: [] };
      const now = new Date();
      const problems: ImportResult['problems'] = [];
      const items: ImportItem[] = [];
      // Ids already taken, by this mailbox or earlier in this import: a clash gets the long id.
      const taken = new Map<string, Message>(mailbox.messages.map((m) => [m.id, m]));
      for (const file of files) {
        // A problem found after some of the file's messages went voids them: a file is taken whole or not at all.
        if (file.problem) {
          problems.push({ file: file.file, code: file.problem.code, detail: file.problem.detail });
          continue;
        }
        file.messages.forEach((imported, index) => {
          const message = messageFromImport(imported, { accountId, source: { file: file.file, index }, now, stored: (id) => taken.get(id) });
          // Held with its Message-ID, so a later message of another identity is told apart.
          if (!taken.has(message.id)) taken.set(message.id, { ...message, ...(imported.messageId ? { remoteMessageId: imported.messageId } : {}) });
          items.push({ message, folder: imported.folder ?? null });
        });
      }
      const current = get().mailbox ?? mailbox;
      const merged = mergeImportedMessages(current, items, { accountId, now });
      if (merged.mailbox !== current) mutate(() => merged.mailbox);
      return { ...merged.tally, files: files.length, boxes: merged.boxes.length, problems };
    },
  };
}
