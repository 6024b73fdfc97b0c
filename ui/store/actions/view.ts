// Navigation, view, organising and settings actions, and the letter windows.
import { nextZ, raiseLetterWindow } from '../../shared/geometry';
import { setDateFormat } from '../../i18n/dates';
import { flipStamp, putMotif, putStamp, removeMotif, removeStamp } from '../../model/boxes';
import {
  applyRuleToMailbox,
  flipRule,
  putRule,
  putSignature,
  putTemplate,
  removeRule,
  removeSignature,
  removeTemplate,
  setReadState,
  withDefaultSignature,
} from '../../model/operations';
import type { Mailbox, Motif, Rule, Settings, Signature, Stamp, Template } from '../../model/types';
import { emptyImportReport, mergeRulesFile, type RulesFile, type RulesImportReport } from '../../rules/file';
import { draftFromMessage } from '../../model/outgoing';
import type { StoreContext } from '../context';
import type { Page, Rect } from '../state';

export const MARK_READ_DELAY_MS = 140;
export const DEFAULT_OPEN_DELAY_MS = 220;

export function openingDelay(settings: Partial<Settings> | undefined, reducedMotion: boolean): number {
  if (reducedMotion) return 0;
  const delay = settings?.openDelay;
  return typeof delay === 'number' ? delay : DEFAULT_OPEN_DELAY_MS;
}

export function viewActions(ctx: StoreContext) {
  const { get, set, env } = ctx;
  const mutate = (op: (m: Mailbox) => Mailbox) => get().mutate(op);
  const cancelReveal = () => {
    if (ctx.timers.reveal) clearTimeout(ctx.timers.reveal);
    ctx.timers.reveal = null;
  };
  const markReadSoon = (id: string) =>
    setTimeout(() => {
      if (get().mailbox) mutate((m) => setReadState(m, [id], true));
    }, MARK_READ_DELAY_MS);

  const actions = {
    setPage(page: Page) {
      set({ page, selection: [] });
    },
    setSettingsSection(section: string) {
      set({ settingsSection: section });
    },
    openSettings(section = 'accounts') {
      set({ page: 'settings', settingsSection: section, selection: [] });
    },
    requestAddAccount() {
      set({ page: 'settings', settingsSection: 'accounts', selection: [], addAccountRequest: get().addAccountRequest + 1 });
    },
    setFolder(folder: string) {
      set({ folder, view: 'desk', page: 'mail', selection: [], openBoxId: null, boxOrigin: null, labelFilter: null });
    },
    setAccount(id: string) {
      const mailbox = get().mailbox;
      const accountId = mailbox?.accounts.some((a) => a.id === id) ? id : '';
      if (accountId === get().accountId) return;
      cancelReveal();
      set({
        accountId,
        accountPulse: get().accountPulse + 1,
        query: '',
        labelFilter: null,
        selectedId: null,
        openId: null,
        revealId: null,
        openOrigin: null,
        openBoxId: null,
        boxOrigin: null,
        selection: [],
      });
      mutate((m) => (m.settings.activeAccountId === accountId ? m : { ...m, settings: { ...m.settings, activeAccountId: accountId } }));
    },
    setView(view: Settings['view']) {
      set({ view, openBoxId: null, boxOrigin: null });
      mutate((m) => (m.settings.view === view ? m : { ...m, settings: { ...m.settings, view } }));
    },
    setScale(scale: Settings['scale']) {
      set({ scale });
      mutate((m) => (m.settings.scale === scale ? m : { ...m, settings: { ...m.settings, scale } }));
    },
    select(id: string | null) {
      set({ selectedId: id });
    },
    open(id: string | null, origin: Rect | null = null, mode: 'auto' | 'sheet' = 'auto') {
      const s = get();
      const mailbox = s.mailbox;
      if (id) {
        const window = s.letterWindows.find((w) => w.messageId === id);
        if (window) {
          if (window.native) {
            void env.windows.focusLetterWindow(id).then((exists) => {
              if (!exists) {
                get().closeWindow(id);
                actions.open(id, origin, mode);
              }
            });
          } else {
            get().focusWindow(id);
          }
          return;
        }
        const message = mailbox?.messages.find((m) => m.id === id);
        if (message?.folder === 'drafts') {
          // Its attachments come along: a draft reopened keeps its files.
          const draft = draftFromMessage(message);
          (get() as unknown as { openCompose(d: object): void }).openCompose(draft);
          return;
        }
        if (mode === 'auto' && mailbox?.settings.letterMode === 'window') {
          markReadSoon(id);
          actions.popOut(id, origin);
          return;
        }
      }
      cancelReveal();
      set({ openId: id, revealId: null, selectedId: id ?? s.selectedId, openOrigin: id ? origin : null, ambientPulse: s.ambientPulse + 1 });
      if (!id) return;
      markReadSoon(id);
      const delay = openingDelay(mailbox?.settings, env.reducedMotion());
      if (delay <= 0) set({ revealId: id });
      else {
        ctx.timers.reveal = setTimeout(() => {
          ctx.timers.reveal = null;
          if (get().openId === id) set({ revealId: id });
        }, delay);
      }
    },
    toggleOpen(id: string, origin: Rect | null = null) {
      actions.open(get().openId === id ? null : id, origin);
    },
    toggleFocus() {
      set({ focusMode: !get().focusMode });
    },
    toggleSelect(id: string) {
      const selection = get().selection;
      set({ selection: selection.includes(id) ? selection.filter((x) => x !== id) : [...selection, id] });
    },
    setSelection(ids: string[]) {
      set({ selection: [...new Set(ids)] });
    },
    clearSelection() {
      set({ selection: [] });
    },
    setQuery(query: string) {
      set({ query });
    },
    setLabelFilter(labelFilter: string | null) {
      set({ labelFilter });
    },
    setCommandOpen(commandOpen: boolean) {
      set({ commandOpen });
    },

    // Organising.
    toggleRule(id: string) {
      mutate((m) => flipRule(m, id));
    },
    saveRule(rule: Rule) {
      mutate((m) => putRule(m, rule));
    },
    deleteRule(id: string) {
      mutate((m) => removeRule(m, id));
    },
    applyRuleToExisting(id: string): number {
      const mailbox = get().mailbox;
      const rule = mailbox?.rules.find((r) => r.id === id);
      if (!mailbox || !rule) return 0;
      if (!rule.enabled) {
        ctx.toast('info', 'rules.appliedDisabled');
        return 0;
      }
      const { mailbox: next, previous } = applyRuleToMailbox(mailbox, rule, new Date());
      if (!previous.length) {
        ctx.toast('info', 'rules.appliedNone');
        return 0;
      }
      set({ lastRuleApply: { previous } });
      mutate(() => next);
      ctx.toast('success', previous.length === 1 ? 'rules.appliedOne' : 'rules.appliedMany', {
        values: { name: rule.name, n: previous.length },
        action: { key: 'common.undo', run: () => actions.undoRuleApply() },
        duration: 10000,
      });
      return previous.length;
    },
    importRules(file: RulesFile): RulesImportReport {
      const mailbox = get().mailbox;
      if (!mailbox) return { ...emptyImportReport };
      const { mailbox: next, report } = mergeRulesFile(mailbox, file, new Date());
      if (next !== mailbox) mutate(() => next);
      return report;
    },
    undoRuleApply() {
      const last = get().lastRuleApply;
      if (!last || !get().mailbox) return;
      const byId = new Map(last.previous.map((m) => [m.id, m]));
      mutate((m) => ({ ...m, messages: m.messages.map((x) => byId.get(x.id) ?? x) }));
      set({ lastRuleApply: null });
    },
    toggleStamp(id: string) {
      mutate((m) => flipStamp(m, id));
    },
    saveStamp(stamp: Stamp) {
      mutate((m) => putStamp(m, stamp));
    },
    deleteStamp(id: string) {
      mutate((m) => removeStamp(m, id));
    },
    saveSignature(signature: Signature) {
      mutate((m) => putSignature(m, signature));
    },
    deleteSignature(id: string) {
      mutate((m) => removeSignature(m, id));
    },
    setDefaultSignature(id: string) {
      mutate((m) => withDefaultSignature(m, id));
    },
    saveTemplate(template: Template) {
      mutate((m) => putTemplate(m, template));
    },
    deleteTemplate(id: string) {
      mutate((m) => removeTemplate(m, id));
    },
    saveMotif(motif: Motif) {
      mutate((m) => putMotif(m, motif));
    },
    deleteMotif(id: string) {
      mutate((m) => removeMotif(m, id));
    },

    setSettings(patch: Partial<Settings>) {
      if (patch.dateFormat) setDateFormat(patch.dateFormat);
      if (!get().mailbox) return;
      mutate((m) => ({ ...m, settings: { ...m.settings, ...patch } }));
      if ('trashAutoPurgeDays' in patch) get().sweepTrash();
    },
    setLanguage(language: Settings['language']) {
      actions.setSettings({ language });
    },
    setTheme(theme: Settings['theme']) {
      actions.setSettings({ theme });
    },
    setDensity(density: Settings['density']) {
      actions.setSettings({ density });
    },
    async setLetterWindowSize(size: { width: number; height: number }) {
      actions.setSettings({ letterWindowSize: size });
      ctx.cancelSaveTimer();
      const mailbox = get().mailbox;
      if (mailbox) await get().persistMailbox(mailbox);
    },

    // Letter windows.
    popOut(id: string, origin: Rect | null = null) {
      const s = get();
      if (s.letterWindows.some((w) => w.messageId === id)) {
        actions.focusWindow(id);
        return;
      }
      const add = (native: boolean) => {
        const list = get().letterWindows;
        if (list.some((w) => w.messageId === id)) return;
        set({ letterWindows: [...list, { messageId: id, at: null, z: nextZ(list), native, from: origin }], openId: null, revealId: null, openOrigin: null });
      };
      if (!env.desktop()) {
        add(false);
        return;
      }
      const windows = env.windows;
      const settings = s.mailbox?.settings;
      const size = settings?.keepLetterWindowSize ? (settings.letterWindowSize ?? null) : null;
      void (async () => {
        await get().flushBeforePopOut(get().mailbox);
        const ok = await windows.openLetterWindow(id, size).catch(() => false);
        add(ok);
        if (ok) windows.onLetterWindowDestroyed(id, () => get().closeWindow(id));
      })();
    },
    dockWindow(id: string) {
      set({ letterWindows: get().letterWindows.filter((w) => w.messageId !== id), revealId: null });
      actions.open(id, null, 'sheet');
    },
    focusWindow(id: string) {
      const window = get().letterWindows.find((w) => w.messageId === id);
      if (!window) return;
      if (window.native) void env.windows.focusLetterWindow(id);
      else set({ letterWindows: raiseLetterWindow(get().letterWindows, id) });
    },
    closeWindow(id: string) {
      const list = get().letterWindows;
      if (list.some((w) => w.messageId === id)) set({ letterWindows: list.filter((w) => w.messageId !== id) });
    },
    moveWindow(id: string, x: number, y: number) {
      set({ letterWindows: get().letterWindows.map((w) => (w.messageId === id ? { ...w, at: { x: Math.round(x), y: Math.round(y) } } : w)) });
    },
  };
  return actions;
}
