// Each window's store: loading, the debounced save and the single push, forwarding to the
// main window, the shared fetch guard and the merge of fetched mail, the periodic duties.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { isSecondaryWindow, secondaryWindowIds, windowRole } from '../shared/routes';
import { reminderTarget } from '../calendar/reminders/engine';
import { setDateFormat } from '../i18n/dates';
import { countedText, languageOf, translate } from '../i18n/lookup';
import { normalizeMailbox, withSettingsOf } from '../model/mailbox';
import { notedReplacements } from '../model/messageChanges';
import { readableMailbox, unreadableCount, type Unreadable } from '../model/readable';
import type { Mailbox, Settings } from '../model/types';
import { applyRules } from '../rules/match';
import { emptyDraft } from '../shared/draft';
import { SyncCoordinator } from '../replica/coordinator';
import { applyForwarded, forwardOps, parseForwardOps } from '../replica/forward';
import { applyOps } from '../replica/ops';
import { takeServerChanges } from '../replica/serverChanges';
import { installTestHook } from '../replica/testHook';
import { OutboxHolds } from './outboxHolds';
import { accountActions } from './actions/accounts';
import { calendarActions } from './actions/calendar';
import { contactActions } from './actions/contacts';
import { messageActions } from './actions/messages';
import { sendingActions } from './actions/sending';
import { viewActions } from './actions/view';
import type { CoreActions, StoreContext } from './context';
import { DutyClock } from './dutyClock';
import type { StoreEnv, ViewState } from './state';
import { showToast } from './toasts';

export const SAVE_DEBOUNCE_MS = 250;
export const LOAD_RETRY_MS = 250;
export const LOAD_RETRIES = 4;
export const POP_OUT_FLUSH_MS = 120;
/** Under the shell's own limit for a quit (3 s), which quits without the page after it. */
export const QUIT_FLUSH_MS = 2500;

export type MailState = ViewState &
  CoreActions &
  ReturnType<typeof messageActions> &
  ReturnType<typeof sendingActions> &
  ReturnType<typeof accountActions> &
  ReturnType<typeof viewActions> &
  ReturnType<typeof calendarActions> &
  ReturnType<typeof contactActions>;

/** A copy that holds the very same parts (an operation that changed nothing) counts as unchanged. */
function sameContent(a: Mailbox, b: Mailbox): boolean {
  const ka = Object.keys(a) as (keyof Mailbox)[];
  if (ka.length !== Object.keys(b).length) return false;
  for (const key of ka) {
    if (key === 'messages') continue;
    if (a[key] !== b[key]) return false;
  }
  if (a.messages === b.messages) return true;
  if (a.messages.length !== b.messages.length) return false;
  // a change that noted the records it replaced is one: no need to compare every message
  if (notedReplacements(a.messages, b.messages)?.length) return false;
  return a.messages.every((m, i) => m === b.messages[i]);
}

const errorText = (error: unknown): string => (typeof error === 'string' ? error : error instanceof Error ? error.message : String(error));

function initialView(env: StoreEnv): ViewState {
  const t = env.transport;
  return {
    mailbox: null,
    ready: false,
    origin: { kind: t.kind, label: t.origin, simulated: t.simulated },
    syncError: null,
    pendingOps: 0,
    refreshing: false,
    syncProgress: null,
    loadingOlder: false,
    olderDone: [],
    accountAlerts: t.alerts?.() ?? [],
    page: 'mail',
    settingsSection: 'accounts',
    addAccountRequest: 0,
    folder: 'inbox',
    accountId: '',
    accountPulse: 0,
    view: 'desk',
    scale: 'day',
    selectedId: null,
    openId: null,
    focusMode: false,
    selection: [],
    query: '',
    labelFilter: null,
    commandOpen: false,
    composeOpen: false,
    draft: emptyDraft('acc-work'),
    draftBase: null,
    composeWindow: null,
    calendarAnchor: new Date().toISOString(),
    calendarMode: 'month',
    calendarFocus: null,
    calendarRail: 'contacts',
    ambientPulse: 0,
    openOrigin: null,
    revealId: null,
    letterWindows: [],
    openBoxId: null,
    boxOrigin: null,
    boxPulse: {},
    burning: [],
    confirmDelete: null,
    lastTrash: null,
    lastRuleApply: null,
    noticedTrash: [],
  };
}

export function createMailStore(env: StoreEnv): StoreApi<MailState> {
  const role = windowRole(env.search);
  const forwarding = env.desktop() && isSecondaryWindow(env.search);
  const coordinator = new SyncCoordinator(env.transport, env.queue);
  const transport = env.transport;

  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let runningPush: Promise<void> | null = null;
  let nextMailbox: Mailbox | null = null;
  let initRun: Promise<void> | null = null;
  let fetching = false;
  let registered = false;
  let lastForward: Promise<void> = Promise.resolve();
  const announced = env.announced;

  return createStore<MailState>()((set, get, api) => {
    const ctx: StoreContext = {
      env,
      role,
      forwarding,
      coordinator,
      get,
      set,
      language: () => languageOf(get().mailbox?.settings.language ?? 'es'),
      text: (key, values) => translate(ctx.language(), key, values),
      counted: (base, n, values) => countedText(ctx.language(), base, n, values),
      toast(tone, key, options = {}) {
        showToast({
          tone,
          title: translate(ctx.language(), key, options.values),
          ...(options.description !== undefined ? { description: options.description } : {}),
          ...(options.action ? { action: { label: ctx.text(options.action.key), run: options.action.run } } : {}),
          ...(options.duration ? { duration: options.duration } : {}),
        });
      },
      cancelSaveTimer() {
        if (saveTimer) clearTimeout(saveTimer);
        saveTimer = null;
      },
      async guardedFetch(run) {
        if (fetching) return false;
        fetching = true;
        try {
          await run();
        } finally {
          fetching = false;
        }
        return true;
      },
      isFetching: () => fetching,
      busy: new Set(),
      heldOutbox: new OutboxHolds(),
      timers: { reveal: null, burn: null },
      announceArrivals(messages, mailbox, returning) {
        // A message back from a snooze was judged on arrival already; it is announced again.
        const fresh = returning ? messages : announced.notYetAnnounced(messages);
        if (!fresh.length) return;
        if (!returning) announced.markAnnounced(fresh);
        env.announce(fresh, mailbox.settings, mailbox.rules, returning);
      },
      dutiesChanged() {
        if (role === 'main' && get().ready) dutyClock.remindersChanged();
      },
    };

    async function pushOne(mailbox: Mailbox) {
      try {
        await coordinator.persist(mailbox);
        if (get().syncError !== null || get().pendingOps !== 0) set({ syncError: null, pendingOps: 0 });
      } catch (error) {
        set({ syncError: errorText(error), pendingOps: coordinator.pending(mailbox).length });
      }
    }

    function runDuties() {
      const s = get();
      s.wakeSnoozed();
      s.sendNow();
      s.sweepTrash();
      s.warnTrashExpiring();
      if (get().mailbox) s.tickReminders();
    }

    const dutyClock = new DutyClock(runDuties, {
      mailbox: () => get().mailbox,
      noticedTrash: () => get().noticedTrash,
      reminderDueAt: (now, until) => get().reminderDueAt(now, until),
    });

    function hasAll(mailbox: Mailbox, ids: readonly string[]) {
      const held = new Set(mailbox.messages.map((m) => m.id));
      return ids.every((id) => held.has(id));
    }

    /** Before a reload: the pending save goes out and every running push or forward ends. */
    async function settleBeforeReload() {
      const pendingTimer = saveTimer !== null;
      ctx.cancelSaveTimer();
      const current = get().mailbox;
      if (current && (pendingTimer || coordinator.pending(current).length > 0 || forwarding)) {
        await core.persistMailbox(current);
      }
      if (runningPush) await runningPush;
      await lastForward;
    }

    function registerOnce() {
      if (registered) return;
      registered = true;
      if (role !== 'main') return;
      api.subscribe((state, previous) => {
        if (state.ready && (state.mailbox !== previous.mailbox || state.noticedTrash !== previous.noticedTrash)) dutyClock.arm();
      });
      const showMessage = (key: string) => {
        set({ page: 'mail' });
        get().setFolder('inbox');
        get().open(key);
      };
      // A reminder's key, or an event's id, opens the calendar at that event.
      const showEvent = (key: string) => {
        const mailbox = get().mailbox;
        const target = mailbox && reminderTarget(key, mailbox.events, get().reminderByKey(key));
        if (!target) return false;
        get().focusCalendarEvent(target.eventId, target.occurrenceStart);
        return true;
      };
      env.onNotificationClick((key) => {
        if (!showEvent(key)) showMessage(key);
      });
      env.listen('notice:open', (payload) => {
        const key = typeof payload === 'string' ? payload : (payload as { key?: unknown } | null)?.key;
        if (typeof key !== 'string' || key === '' || key === 'summary') {
          set({ folder: 'inbox', page: 'mail', view: 'desk' });
          return;
        }
        if (!showEvent(key)) showMessage(key);
      });
      env.listen('notice:action', (payload) => {
        const { key, action } = (payload ?? {}) as { key?: unknown; action?: unknown };
        if (typeof key === 'string' && typeof action === 'string') core.actOnNotice(key, action);
      });
      installTestHook(
        transport,
        {
          pending: () => core.pendingCount(),
          retry: () => get().retrySync(),
          // Checks change settings (the language, say) as the settings screens would.
          settings: (patch: Partial<Settings>) => get().setSettings(patch),
        },
        env.publish,
      );
      // The pushes a watched fetch overlapped are counted from its start.
      let watchedSince = coordinator.pushSeq;
      transport.watch?.(
        (mailbox) => core.mergeFetched(mailbox, { rebase: false, since: watchedSince }),
        (run) =>
          ctx.guardedFetch(() => {
            watchedSince = coordinator.pushSeq;
            return run();
          }),
        () => get().mailbox,
      );
      if (transport.watchAlerts) {
        set({ accountAlerts: transport.alerts?.() ?? [] });
        transport.watchAlerts((alerts) => {
          const before = get().accountAlerts;
          set({ accountAlerts: alerts });
          // An account that answers again takes the changes queued while it could not.
          const back = before.some((a) => !alerts.some((b) => b.accountId === a.accountId));
          if (back && get().syncError !== null) void get().retrySync();
        });
      }
      env.onOnline(() => void get().retrySync());
      transport.observe?.((progress) => set({ syncProgress: progress }));
      // Window-to-window events are the store's, so that none is lost while the surface is locked.
      env.listen('mail-operations', (payload, source) => {
        if (!/^(letter|compose)-/.test(source)) return;
        const ops = parseForwardOps(payload);
        if (ops) core.applyRemote(ops, source);
      });
      env.listen('mailbox-changed', () => void core.init());
      env.listen('letter-closed', (payload) => {
        if (typeof payload === 'string' && payload !== '') get().closeWindow(payload);
      });
    }

    // Stored records the page cannot read are left out of the mailbox; the main window says so once per count.
    let unreadableReported = 0;
    function reportUnreadable(which: Unreadable) {
      const skipped = unreadableCount(which);
      if (role !== 'main' || skipped === unreadableReported) return;
      unreadableReported = skipped;
      if (!skipped) return;
      console.warn('records left out of the stored mailbox', which);
      ctx.toast('warning', 'store.unreadableSkipped', { values: { n: skipped }, description: ctx.text('store.unreadableSkippedHint') });
    }

    async function runInit() {
      const held = get().mailbox;
      if (held) await settleBeforeReload();
      registerOnce();
      const ids = secondaryWindowIds(env.search, env.desktop());
      let loaded = await coordinator.loadLocal(ids);
      for (let attempt = 0; ids.length && !hasAll(loaded, ids) && attempt < LOAD_RETRIES; attempt++) {
        await new Promise((resolve) => setTimeout(resolve, LOAD_RETRY_MS));
        loaded = await coordinator.loadLocal(ids);
      }
      let mailbox = normalizeMailbox(loaded);
      reportUnreadable(coordinator.unreadable);
      const current = get().mailbox;
      if (current) {
        const size = mailbox.settings.letterWindowSize ?? current.settings.letterWindowSize;
        mailbox = { ...mailbox, settings: { ...current.settings, letterWindowSize: size } };
      }
      setDateFormat(mailbox.settings.dateFormat);
      const active = mailbox.settings.activeAccountId;
      const accountId = mailbox.accounts.some((a) => a.id === active) ? active : '';
      set({
        mailbox,
        ready: true,
        folder: 'inbox',
        accountId,
        view: mailbox.settings.view,
        scale: mailbox.settings.scale,
        draft: emptyDraft(mailbox.accounts[0]?.id ?? 'acc-work'),
      });
      if (role !== 'main') return;
      if (coordinator.pending(mailbox).length > 0) void core.persistMailbox(mailbox);
      runDuties();
      dutyClock.arm();
      void core.initialFetch();
    }

    // Waits for a save of what is pending at most `ms`; the save itself goes on.
    const flushWithin = (mailbox: Mailbox, ms: number) => Promise.race([core.flushLocalSave(mailbox), new Promise((resolve) => setTimeout(resolve, ms))]);

    const core: CoreActions = {
      actOnNotice(key, action) {
        if (action === 'snooze') get().snoozeReminder(key);
        else if (action === 'dismiss') get().dismissReminder(key);
      },

      init() {
        if (initRun) return initRun;
        initRun = runInit().finally(() => {
          initRun = null;
        });
        return initRun;
      },

      mutate(operation) {
        const current = get().mailbox;
        if (!current) return null;
        const next = operation(current);
        if (next === current || sameContent(current, next)) return current;
        set({ mailbox: next });
        core.scheduleSave(next);
        return next;
      },

      scheduleSave(mailbox) {
        ctx.cancelSaveTimer();
        saveTimer = setTimeout(() => {
          saveTimer = null;
          void core.persistMailbox(mailbox);
        }, SAVE_DEBOUNCE_MS);
      },

      persistMailbox(mailbox) {
        if (forwarding) return core.forwardOpsToMain(mailbox);
        if (runningPush) {
          nextMailbox = mailbox;
          void coordinator.writeAhead(mailbox);
          return runningPush;
        }
        runningPush = (async () => {
          let current: Mailbox | null = mailbox;
          while (current) {
            await pushOne(current);
            current = nextMailbox;
            nextMailbox = null;
          }
        })().finally(() => {
          runningPush = null;
        });
        return runningPush;
      },

      async flushLocalSave(mailbox) {
        ctx.cancelSaveTimer();
        try {
          await coordinator.persistLocal(mailbox);
        } catch {
          // the next push or whole write brings it
        }
      },

      async flushBeforePopOut(mailbox) {
        if (mailbox) await flushWithin(mailbox, POP_OUT_FLUSH_MS);
      },

      async flushBeforeQuit() {
        const mailbox = get().mailbox;
        if (mailbox) await flushWithin(mailbox, QUIT_FLUSH_MS);
      },

      mergeFetched(fetchedMailbox, { rebase = false, since } = {}) {
        const readable = readableMailbox(fetchedMailbox);
        reportUnreadable(readable.skipped);
        let fetched = readable.mailbox;
        const current = get().mailbox;
        if (!current) return;
        const held = new Set(current.messages.map((m) => m.id));
        for (const m of coordinator.acknowledgedMailbox?.messages ?? []) held.add(m.id);
        for (const id of coordinator.dropped) held.add(id);
        for (const op of coordinator.pending(current)) if (op.kind === 'drop') held.add(op.id);
        if (coordinator.dropped.size) {
          fetched = { ...fetched, messages: fetched.messages.filter((m) => !coordinator.dropped.has(m.id)) };
        }
        const fresh = fetched.messages.filter((m) => !held.has(m.id));
        // Flags and folders changed on the server for messages held here.
        const acknowledged = coordinator.acknowledgedMailbox;
        const changes = acknowledged ? takeServerChanges(current, acknowledged, fetched, coordinator.touchedSince(since ?? coordinator.pushSeq)) : null;
        if (!fresh.length && !rebase && !changes) return;
        const changed = new Map((changes?.messages ?? []).map((m) => [m.id, m]));
        if (changes) coordinator.settle(changes.acknowledged);
        const pending = rebase ? coordinator.pending(current) : [];
        coordinator.adopt(fetched);
        const replay = since === undefined ? [] : coordinator.pushedSince(since);
        const base = rebase
          ? normalizeMailbox(applyOps(fetched, [...replay, ...pending]))
          : changed.size
            ? { ...current, messages: current.messages.map((m) => changed.get(m.id) ?? m) }
            : current;
        const now = new Date();
        const ruled = fresh.map((m) => applyRules(base, m, now));
        let result: Mailbox;
        if (rebase) {
          const byId = new Map(ruled.map((m) => [m.id, m]));
          // A message changed here since the source last acknowledged it keeps this window's
          // version (its synced part is in the pending operations; the rest is local only).
          const settled = new Map((coordinator.acknowledgedMailbox?.messages ?? []).map((m) => [m.id, m]));
          const mine = new Map(current.messages.filter((m) => settled.get(m.id) !== m).map((m) => [m.id, changed.get(m.id) ?? m]));
          const messages = base.messages.map((m) => byId.get(m.id) ?? mine.get(m.id) ?? m);
          result = withSettingsOf({ ...base, messages }, current);
        } else {
          result = normalizeMailbox({ ...base, messages: [...ruled, ...base.messages] });
        }
        core.scheduleSave(result);
        const pulse = { ...get().boxPulse };
        for (const m of ruled) if (m.boxId) pulse[m.boxId] = Date.now();
        set({ mailbox: result, boxPulse: pulse });
        ctx.announceArrivals(ruled, result, false);
        if (forwarding) void lastForward.then(() => env.emitToMain('mailbox-changed', null).catch(() => undefined));
      },

      async initialFetch() {
        try {
          await ctx.guardedFetch(async () => {
            const since = coordinator.pushSeq;
            const fetched = await transport.fetch();
            core.mergeFetched(fetched, { rebase: true, since });
          });
        } catch {
          // the transport records account alerts by itself
        }
      },

      async persistAndRefresh() {
        const mailbox = get().mailbox;
        if (!mailbox) return;
        ctx.cancelSaveTimer();
        await core.persistMailbox(mailbox);
        await get().refreshInbox();
      },

      forwardOpsToMain(mailbox) {
        const base = coordinator.acknowledgedMailbox;
        if (!base) return lastForward;
        const ops = forwardOps(base, mailbox);
        if (!ops.length) return lastForward;
        lastForward = lastForward.then(async () => {
          try {
            await env.emitToMain('mail-operations', ops);
            if (get().syncError !== null || get().pendingOps !== 0) set({ syncError: null, pendingOps: 0 });
          } catch (error) {
            set({ syncError: errorText(error), pendingOps: ops.length });
          }
        });
        return lastForward;
      },

      async settleForwards() {
        if (saveTimer) {
          ctx.cancelSaveTimer();
          const current = get().mailbox;
          if (current) await core.persistMailbox(current);
        }
        await lastForward;
      },

      applyRemote(ops, source = '') {
        if (!get().mailbox || ops.length === 0) return;
        // Held until that window's outcome arrives or the window is gone.
        const now = Date.now();
        for (const op of ops) {
          if (op.kind === 'put') ctx.heldOutbox.learn(op.message, source, now, op.fields);
          else if (op.kind === 'drop') ctx.heldOutbox.release(op.id);
        }
        core.mutate((m) => applyForwarded(m, ops, (key) => key === 'letterWindowSize'));
      },

      pendingCount() {
        const mailbox = get().mailbox;
        return mailbox ? coordinator.pending(mailbox).length : 0;
      },
    };

    return {
      ...initialView(env),
      ...core,
      ...messageActions(ctx),
      ...sendingActions(ctx),
      ...accountActions(ctx),
      ...viewActions(ctx),
      ...calendarActions(ctx),
      ...contactActions(ctx),
    };
  });
}
